#!/usr/bin/env python3
"""Makes the settings reference from the program's list of values.

    settings-reference.py                   writes docs/settings-reference.md
    settings-reference.py --check ROWS_COMMAND...

The rows come from setting_value_names --rows (the list of values in
app/settings/setting_values.cpp: name, registry type, default, form, what it
does); without a command the native tree's program is built and run. The
policy of each value is the one that the Group Policy templates
(policies/SerWedge.admx, en-US/SerWedge.adml) set it with, by its name in
the Group Policy editor.

The reference is never edited by hand: after a value is added to the list
(with its form and what it does) or to the templates, run this script.
--check fails, printing the difference, when docs/settings-reference.md is
not what the list and the templates make, when a value of the list lacks
its form or what it does, or when a value that a template can set has no
policy.
"""

import difflib
import os
import subprocess
import sys
import xml.etree.ElementTree as ET

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
REFERENCE = os.path.join(ROOT, "docs", "settings-reference.md")
POLICIES = os.path.join(ROOT, "policies")
NS = {"p": "http://schemas.microsoft.com/GroupPolicy/2006/07/PolicyDefinitions"}
POLICY_KEY = "Software\\Policies\\Tevrin\\SerWedge"

HEADER = """\
# Settings reference

Every value SerWedge keeps under its settings key, for users who set them
with `reg add` and administrators who set them by policy. The user guide
(`SerWedge.txt`) tells what each does in use; the administrator's guide
(`docs/administrators.md`) how policies and recommendations override a
user's values.

- A user's values: `HKEY_CURRENT_USER\\Software\\Tevrin\\SerWedge`; a
  profile's: `...\\SerWedge\\Profiles\\NAME`, the same values.
- The site's: `HKEY_LOCAL_MACHINE\\Software\\Policies\\Tevrin\\SerWedge`
  (enforced) and `...\\Recommended` (the user may change them), by the
  policy named in the last column, found under "SerWedge" and "SerWedge -
  Recommended (users can change them)" in the Group Policy editor.
- A missing value has the default; an empty `Prefix`, `Translate`,
  `Filter` or `Extract` is off. A value that cannot be used is told once at
  start, in the log and a balloon (for a policy, in a box that names it).

This file is made by `scripts/settings-reference.py` from the list of
values in `app/settings/setting_values.cpp` and the templates in
`policies/`; the test command fails when they disagree. Do not edit it:
change the list or the templates and run the script.

| Value | Type | Default | Range or form | What it does | Policy |
|---|---|---|---|---|---|
"""


def fail(message):
    sys.exit("settings-reference: " + message)


def policy_names():
    """{value name: the policy's name in the Group Policy editor}, for the
    policies under the enforced key."""
    admx = ET.parse(os.path.join(POLICIES, "SerWedge.admx")).getroot()
    adml = ET.parse(os.path.join(POLICIES, "en-US", "SerWedge.adml")).getroot()
    strings = {s.get("id"): s.text for s in adml.iterfind("p:resources/p:stringTable/p:string", NS)}
    names = {}
    for policy in admx.iterfind("p:policies/p:policy", NS):
        if policy.get("key") != POLICY_KEY:
            continue
        shown = strings.get(policy.get("displayName", "")[len("$(string."):-1], policy.get("name"))
        values = [policy.get("valueName")] + [e.get("valueName") for e in policy.iterfind("p:elements/*", NS)]
        for value in filter(None, values):
            names[value] = shown
    return names


def rows_command():
    subprocess.run(["cmake", "--preset", "native"], cwd=ROOT, check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", "--preset", "native", "--target", "setting_value_names"], cwd=ROOT,
                   check=True, stdout=subprocess.DEVNULL)
    return [os.path.join(ROOT, "build", "native", "app", "settings", "setting_value_names")]


def cell(text):
    return text.replace("|", "\\|")


def reference(command):
    output = subprocess.run(command + ["--rows"], check=True, capture_output=True, text=True).stdout
    policies = policy_names()
    problems, lines = [], []
    for row in output.splitlines():
        name, reg_type, default, form, does = row.split("\t")
        if not form or not does:
            problems.append("%s has no %s in the list (app/settings/setting_values.cpp)"
                            % (name, " and no ".join(w for w, t in (("form", form), ("description", does)) if not t)))
        if reg_type == "REG_BINARY":
            policy = "none: a template cannot hold a record (Group Policy Preferences can)"
        elif name in policies:
            policy = '"%s"' % policies[name]
        else:
            problems.append("no policy sets %s (policies/SerWedge.admx)" % name)
            continue
        lines.append("| `%s` | %s | %s | %s | %s | %s |\n"
                     % (name, reg_type, cell(default or "none"), cell(form), cell(does), cell(policy)))
    if not lines:
        fail("%s printed no values" % " ".join(command))
    for problem in problems:
        print("settings-reference: " + problem, file=sys.stderr)
    if problems:
        sys.exit(1)
    return HEADER + "".join(lines)


def main(argv):
    if len(argv) > 1 and argv[1] in ("-h", "--help"):
        print(__doc__)
        return 0
    check = len(argv) > 1 and argv[1] == "--check"
    command = argv[2:] if check else argv[1:]
    text = reference(command or rows_command())
    if not check:
        with open(REFERENCE, "w", encoding="utf-8", newline="\n") as f:
            f.write(text)
        print("settings-reference: wrote %s" % os.path.relpath(REFERENCE, ROOT))
        return 0
    try:
        with open(REFERENCE, encoding="utf-8") as f:
            written = f.read()
    except FileNotFoundError:
        written = ""
    if written == text:
        print("settings-reference: %s agrees with the list and the templates" % os.path.relpath(REFERENCE, ROOT))
        return 0
    sys.stderr.writelines(difflib.unified_diff(written.splitlines(True), text.splitlines(True),
                                               "docs/settings-reference.md", "made from the list and the templates"))
    print("settings-reference: docs/settings-reference.md disagrees with the list of values or the templates;"
          " run scripts/settings-reference.py", file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
