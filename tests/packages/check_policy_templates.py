"""Checks that the Group Policy templates fit together, as Group Policy and Intune need them
to: every string and presentation the ADMX names is in each ADML, both languages define the
same ones, each presentation's boxes are the policy's elements, and the policy writes the
value Tallisk reads. (No schema of the ADMX format is available here to validate against.)

Usage: check_policy_templates.py FOLDER   (tallisk.admx, en-US/ and ar-SA/tallisk.adml)
"""

import re
import sys
import unicodedata
import xml.etree.ElementTree as ElementTree
from pathlib import Path

NS = {"p": "http://schemas.microsoft.com/GroupPolicy/2006/07/PolicyDefinitions"}
problems = []


def check(condition, what):
    if not condition:
        problems.append(what)


def references(root, kind):
    found = set()
    for element in root.iter():
        for value in element.attrib.values():
            found.update(re.findall(r"\$\(" + kind + r"\.([^)]+)\)", value))
    return found


folder = Path(sys.argv[1])
admx = ElementTree.parse(folder / "tallisk.admx").getroot()
strings = references(admx, "string")
presentations = references(admx, "presentation")

policies = admx.findall("p:policies/p:policy", NS)
check(len(policies) == 1, f"one policy expected, found {len(policies)}")
policy = policies[0]
check(policy.get("key") == r"Software\Policies\Tallisk", f"policy key {policy.get('key')}")
check(policy.get("class") == "Both", "the policy is not for both computer and user")
elements = {e.get("id"): e for e in policy.find("p:elements", NS)}
check(
    [e.get("valueName") for e in elements.values()] == ["AllowedOrigins"],
    "the policy does not write AllowedOrigins",
)
categories = {c.get("name") for c in admx.findall("p:categories/p:category", NS)}
check(policy.find("p:parentCategory", NS).get("ref") in categories, "unknown category")
supported = {d.get("name") for d in admx.findall("p:supportedOn/p:definitions/p:definition", NS)}
check(policy.find("p:supportedOn", NS).get("ref") in supported, "unknown supportedOn")

defined = {}
for language in ("en-US", "ar-SA"):
    adml = ElementTree.parse(folder / language / "tallisk.adml").getroot()
    strings_of = adml.findall("p:resources/p:stringTable/p:string", NS)
    texts = {s.get("id"): s.text or "" for s in strings_of}
    boxes = {
        p.get("id"): [child.get("refId") for child in p]
        for p in adml.findall("p:resources/p:presentationTable/p:presentation", NS)
    }
    defined[language] = (set(texts), set(boxes))
    check(strings <= set(texts), f"{language}: strings missing: {sorted(strings - set(texts))}")
    check(presentations <= set(boxes), f"{language}: presentations missing")
    for name, refs in boxes.items():
        check(set(refs) <= set(elements), f"{language}: presentation {name} names {refs}")
    explain = texts.get("AllowedOrigins_Explain", "")
    arabic = any(unicodedata.name(c, "").startswith("ARABIC") for c in explain)
    check(arabic == (language == "ar-SA"), f"{language}: the explanation is in the wrong language")
check(defined["en-US"] == defined["ar-SA"], "the two languages define different ids")

for problem in problems:
    print(f"policy templates: {problem}", file=sys.stderr)
sys.exit(1 if problems else 0)
