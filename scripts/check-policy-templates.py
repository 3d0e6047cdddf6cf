#!/usr/bin/env python3
"""Checks the Group Policy templates against the values the program reads.

    check-policy-templates.py POLICIES_DIR NAMES_COMMAND...

POLICIES_DIR holds SerWedge.admx and en-US/SerWedge.adml; NAMES_COMMAND
(setting_value_names, after its emulator where there is one) prints the
program's values, "NAME REG_TYPE" a line.
Both files must be well-formed XML; every string and presentation the ADMX
names must be in the ADML, and every presentation's refId an element of its
policy. Under each of the two keys, the policy key and its Recommended key,
the value names of the policies must be exactly the program's values that a
template can set (all but REG_BINARY records), each of its registry type.
"""

import os
import re
import subprocess
import sys
import xml.etree.ElementTree as ET

NS = {"p": "http://schemas.microsoft.com/GroupPolicy/2006/07/PolicyDefinitions"}
POLICY_KEY = "Software\\Policies\\Tevrin\\SerWedge"
KEYS = (POLICY_KEY, POLICY_KEY + "\\Recommended")
# The registry type each kind of element writes (enum: of its values).
ELEMENT_TYPES = {"text": "REG_SZ", "decimal": "REG_DWORD", "multiText": "REG_MULTI_SZ"}


def local(tag):
    return tag.split("}", 1)[1] if "}" in tag else tag


def enum_type(element):
    kinds = {local(v.tag) for v in element.iterfind("p:item/p:value/*", NS)}
    if kinds == {"string"}:
        return "REG_SZ"
    if kinds == {"decimal"}:
        return "REG_DWORD"
    return "mixed " + ",".join(sorted(kinds))


def template_values(admx_root, problems):
    """{key: {value name: registry type}} of the template's policies."""
    values = {}
    for policy in admx_root.iterfind("p:policies/p:policy", NS):
        key = policy.get("key")
        found = values.setdefault(key, {})

        def add(name, reg_type):
            if name in found:
                problems.append("%s: value %s under %s twice" % (policy.get("name"), name, key))
            found[name] = reg_type

        if policy.get("valueName"):
            kinds = {local(v.tag) for v in policy.iterfind("p:enabledValue/*", NS)}
            add(policy.get("valueName"), "REG_DWORD" if kinds == {"decimal"} else "REG_SZ")
        for element in policy.iterfind("p:elements/*", NS):
            kind = local(element.tag)
            if kind == "enum":
                reg_type = enum_type(element)
            elif kind == "boolean":
                reg_type = "REG_DWORD"
            else:
                reg_type = ELEMENT_TYPES.get(kind, "unknown element " + kind)
            add(element.get("valueName"), reg_type)
    return values


def check_texts(admx_root, adml_root, problems):
    strings = {s.get("id") for s in adml_root.iterfind("p:resources/p:stringTable/p:string", NS)}
    presentations = {p.get("id"): p for p in adml_root.iterfind("p:resources/p:presentationTable/p:presentation", NS)}
    text = ET.tostring(admx_root, encoding="unicode")
    for ref in re.findall(r"\$\(string\.([^)]*)\)", text):
        if ref not in strings:
            problems.append("the ADML has no string %s" % ref)
    for policy in admx_root.iterfind("p:policies/p:policy", NS):
        ref = re.fullmatch(r"\$\(presentation\.([^)]*)\)", policy.get("presentation") or "")
        ids = {e.get("id") for e in policy.iterfind("p:elements/*", NS)}
        if not ref:
            if ids:
                problems.append("%s has elements but no presentation" % policy.get("name"))
            continue
        presentation = presentations.get(ref.group(1))
        if presentation is None:
            problems.append("the ADML has no presentation %s" % ref.group(1))
            continue
        refs = {c.get("refId") for c in presentation}
        if refs != ids:
            problems.append("presentation %s shows %s, the policy has %s" % (ref.group(1), sorted(refs), sorted(ids)))


def main(argv):
    if len(argv) < 3:
        sys.exit(__doc__)
    folder, names_command = argv[1], argv[2:]
    problems = []
    try:
        admx = ET.parse(os.path.join(folder, "SerWedge.admx")).getroot()
        adml = ET.parse(os.path.join(folder, "en-US", "SerWedge.adml")).getroot()
    except ET.ParseError as e:
        sys.exit("check-policy-templates: not well-formed: %s" % e)

    program = {}
    for line in subprocess.run(names_command, check=True, capture_output=True, text=True).stdout.splitlines():
        name, reg_type = line.split()
        if reg_type != "REG_BINARY":  # a record: no template can write one
            program[name] = reg_type
    if not program:
        sys.exit("check-policy-templates: %s printed no values" % " ".join(names_command))

    check_texts(admx, adml, problems)
    values = template_values(admx, problems)
    for key in sorted(set(values) - set(KEYS)):
        problems.append("policies write under %s, which the program does not read" % key)
    for key in KEYS:
        found = values.get(key, {})
        for name in sorted(set(program) - set(found)):
            problems.append("no policy sets %s under %s" % (name, key))
        for name in sorted(set(found) - set(program)):
            problems.append("a policy sets %s under %s, which the program does not read" % (name, key))
        for name in sorted(set(program) & set(found)):
            if program[name] != found[name]:
                problems.append("%s under %s is %s in the template, %s in the program" % (name, key, found[name], program[name]))
    for problem in problems:
        print("check-policy-templates: " + problem, file=sys.stderr)
    if problems:
        return 1
    print("check-policy-templates: %d values under each of %d keys" % (len(program), len(KEYS)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
