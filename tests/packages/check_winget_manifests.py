"""Checks the winget manifests tools/package filled in: each parses as YAML, has the fields
its manifest schema (1.6.0) requires, and names this version and this MSI (its SHA-256 and
product code). No validator of the winget schema is packaged for Debian or npm, so the
schema's required fields and the rules that matter here are checked one by one.

Usage: check_winget_manifests.py FOLDER VERSION MSI PRODUCT_CODE UPGRADE_CODE
"""

import hashlib
import re
import sys
from pathlib import Path

import yaml

folder, version, msi, product_code, upgrade_code = sys.argv[1:6]
problems = []

REQUIRED = {
    "version": ["PackageIdentifier", "PackageVersion", "DefaultLocale", "ManifestType",
                "ManifestVersion"],
    "installer": ["PackageIdentifier", "PackageVersion", "Installers", "ManifestType",
                  "ManifestVersion"],
    "defaultLocale": ["PackageIdentifier", "PackageVersion", "PackageLocale", "Publisher",
                      "PackageName", "License", "ShortDescription", "ManifestType",
                      "ManifestVersion"],
}
FILES = {
    "version": "Tallisk.Tallisk.yaml",
    "installer": "Tallisk.Tallisk.installer.yaml",
    "defaultLocale": "Tallisk.Tallisk.locale.en-US.yaml",
}
PART = r'[^.\s\\/:*?"<>|\x01-\x1f]{1,32}'
IDENTIFIER = re.compile(rf"^{PART}(\.{PART}){{1,7}}$")

manifests = {}
for kind, name in FILES.items():
    text = (Path(folder) / name).read_text(encoding="utf-8")
    unfilled = re.search(r"@[A-Z_0-9]+@", text)
    if unfilled:
        problems.append(f"{name}: a value was not filled in: {unfilled[0]}")
    manifest = yaml.safe_load(text)
    manifests[kind] = manifest
    for field in REQUIRED[kind]:
        if manifest.get(field) in (None, "", []):
            problems.append(f"{name}: no {field}")
    if manifest.get("ManifestType") != kind:
        problems.append(f"{name}: ManifestType {manifest.get('ManifestType')}")
    if manifest.get("ManifestVersion") != "1.6.0":
        problems.append(f"{name}: ManifestVersion {manifest.get('ManifestVersion')}")
    if str(manifest.get("PackageVersion")) != version:
        problems.append(f"{name}: PackageVersion {manifest.get('PackageVersion')}, not {version}")
    if not IDENTIFIER.match(str(manifest.get("PackageIdentifier"))):
        problems.append(f"{name}: PackageIdentifier {manifest.get('PackageIdentifier')}")

identifiers = {m.get("PackageIdentifier") for m in manifests.values()}
if len(identifiers) != 1:
    problems.append(f"the manifests name different packages: {identifiers}")
if manifests["version"].get("DefaultLocale") != manifests["defaultLocale"].get("PackageLocale"):
    problems.append("the default locale has no locale manifest")

installer = manifests["installer"]
sha256 = hashlib.sha256(Path(msi).read_bytes()).hexdigest()
# GUIDs are the same in either case.
for field, wanted in [("InstallerType", "msi"), ("Scope", "machine"),
                      ("ProductCode", product_code.upper())]:
    if str(installer.get(field)).upper() != wanted.upper():
        problems.append(f"installer: {field} is {installer.get(field)}, not {wanted}")
if not installer.get("InstallerSwitches", {}).get("Silent"):
    problems.append("installer: no silent switch")
entries = installer.get("AppsAndFeaturesEntries") or [{}]
if str(entries[0].get("UpgradeCode")).upper() != upgrade_code.upper():
    problems.append(f"installer: UpgradeCode {entries[0].get('UpgradeCode')}")
for entry in installer.get("Installers", []):
    for field in ("Architecture", "InstallerUrl", "InstallerSha256"):
        if not entry.get(field):
            problems.append(f"installer: an installer has no {field}")
    if entry.get("Architecture") != "x64":
        problems.append(f"installer: Architecture {entry.get('Architecture')}")
    url = entry.get("InstallerUrl", "")
    if not re.match(r"^https://.+/" + re.escape(Path(msi).name) + "$", url):
        problems.append(f"installer: InstallerUrl {entry.get('InstallerUrl')}")
    if str(entry.get("InstallerSha256", "")).lower() != sha256:
        problems.append(f"installer: InstallerSha256 is not the MSI's ({sha256})")

for problem in problems:
    print(f"winget: {problem}", file=sys.stderr)
sys.exit(1 if problems else 0)
