"""Checks how long the Windows installer (and its uninstaller) waits for a running Tallisk to
quit: every wait in its quit function lasts one step at most, the rounds are counted up to a
bound, and steps times rounds is a few seconds, so that a copy which ignores the request holds
setup up for no longer than that before setup says what to do.

Usage: check_installer_quit_wait.py TALLISK_NSI (its texts are read from tallisk-texts.nsh
beside it)
"""

import re
import sys
from pathlib import Path

LONGEST_MS = 15_000
SHORTEST_MS = 3_000

script = Path(sys.argv[1]).read_text(encoding="utf-8")
texts = (Path(sys.argv[1]).parent / "tallisk-texts.nsh").read_text(encoding="utf-8")
problems = []


def define(name):
    found = re.search(rf"^!define {name} (\d+)\s*$", script, re.MULTILINE)
    if not found:
        problems.append(f"no !define {name} NUMBER")
        return 0
    return int(found.group(1))


step_ms = define("QUIT_STEP_MS")
steps = define("QUIT_STEPS")
body = re.search(r"^Function \$\{un\}QuitRunningTallisk$(.*?)^FunctionEnd$", script,
                 re.MULTILINE | re.DOTALL)
if not body:
    problems.append("no function QuitRunningTallisk")
else:
    body = body.group(1)
    waits = re.findall(r"WaitForSingleObject\([^,]*,\s*i\s*([^)]*)\)", body)
    waits += re.findall(r"^\s*Sleep\s+(\S+)", body, re.MULTILINE)
    if not waits:
        problems.append("the quit function waits nowhere")
    for wait in waits:
        if wait != "${QUIT_STEP_MS}":
            problems.append(f"a wait of {wait}, not of one step (${{QUIT_STEP_MS}})")
    if not re.search(r"\$\{If\} \$(\w+) >= \$\{QUIT_STEPS\}\n\s*StrCpy \$R0 \"running\"\n"
                     r"\s*\$\{Break\}", body):
        problems.append("the rounds are not bounded by QUIT_STEPS")
total_ms = step_ms * steps
if not SHORTEST_MS <= total_ms <= LONGEST_MS:
    problems.append(f"waits {total_ms} ms in all, not {SHORTEST_MS} to {LONGEST_MS}")
for name in ("STILL_RUNNING_INSTALL", "STILL_RUNNING_UNINSTALL"):
    english = re.search(rf'^LangString {name} \$\{{LANG_ENGLISH\}} "(.*?)"$', texts,
                        re.MULTILINE | re.DOTALL)
    if not english or "${QUIT_SECONDS} seconds" not in english.group(1):
        problems.append(f"the message {name} does not say how long setup waited")

for problem in problems:
    print(f"{sys.argv[1]}: {problem}", file=sys.stderr)
if problems:
    sys.exit(1)
print(f"   quit wait: {steps} rounds of {step_ms} ms, {total_ms / 1000:g} s in all")
