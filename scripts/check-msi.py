#!/usr/bin/env python3
"""Checks one Windows Installer package that scripts/package.sh wrote.

    check-msi.py MSI FILES_DIR COMMIT EPOCH

FILES_DIR holds the files of the archive of the same version and machine
(unpacked). The package must be dist/SerWedge-<a.b.c.d>-win64.msi or
-win32.msi, and:
  - for its machine (summary template x64 or Intel), of the version in its
    name (ProductVersion as msi_package.py maps it), by Tevrin, under the
    upgrade code of installer/SerWedge.wxs, with the product code of its
    version and machine and the MIT licence in its comments;
  - with the package code of its version, machine and COMMIT, and EPOCH as
    its times;
  - installing exactly SerWedge.exe, SerWedge.txt, LICENSE and the two
    policy templates into Program Files\\SerWedge, each the archive's file;
  - with components of its own machine (the i686 package never shares a
    component code with the x86_64 one), replacing the installed product of
    the other machine at the same version, and running SerWedge.exe
    /removeautostart at an uninstall that is no upgrade;
  - the same bytes when it is made again from those files (reproducible).
"""

import filecmp
import os
import re
import shutil
import subprocess
import sys
import tempfile

import msi_package  # noqa: E402  (beside this script)

INSTALLED = ["SerWedge.exe", "SerWedge.txt", "LICENSE", "policies/SerWedge.admx", "policies/en-US/SerWedge.adml"]
TEMPLATES = {"win64": "x64;1033", "win32": "Intel;1033"}


def fail(msi, message):
    sys.exit("check-msi: %s: %s" % (msi, message))


def table(msi, name):
    out = subprocess.run(["msiinfo", "export", msi, name], check=True, capture_output=True, text=True).stdout
    rows = [line.split("\t") for line in out.splitlines()[3:]]
    return {row[0]: row[1] if len(row) > 1 else "" for row in rows}


def msi_package_dir_named(msi, directory, name):
    out = subprocess.run(["msiinfo", "export", msi, "Directory"], check=True, capture_output=True, text=True).stdout
    for line in out.splitlines()[3:]:
        row = line.split("\t")
        if row[0] == directory:
            return row[2].split("|")[-1] == name
    return False


def main(argv):
    if len(argv) != 5:
        sys.exit(__doc__)
    msi, files, commit, epoch = argv[1:]
    match = re.fullmatch(r"SerWedge-(\d+\.\d+\.\d+\.\d+)-(win64|win32)\.msi", os.path.basename(msi))
    if not match:
        fail(msi, "not named SerWedge-<a.b.c.d>-win64.msi or -win32.msi")
    version, machine = match.groups()
    if not os.path.isfile(msi):
        fail(msi, "missing (run scripts/package.sh)")

    summary = subprocess.run(["msiinfo", "suminfo", msi], check=True, capture_output=True, text=True).stdout
    fields = dict(line.split(": ", 1) for line in summary.splitlines() if ": " in line)
    if fields.get("Template") != TEMPLATES[machine]:
        fail(msi, "made for %s, not %s" % (fields.get("Template"), TEMPLATES[machine]))
    code = msi_package.package_code(version, machine, commit)
    if fields.get("Revision number (UUID)") != code:
        fail(msi, "package code %s, not %s of this commit" % (fields.get("Revision number (UUID)"), code))
    if "MIT" not in fields.get("Comments", ""):
        fail(msi, "no licence in the package's comments")
    times = msi_package.summary_times(msi)
    if times != [msi_package.filetime(int(epoch))] * 2:
        fail(msi, "summary times %s, not the commit time %s" % (times, epoch))

    props = table(msi, "Property")
    wxs = open(msi_package.WXS).read()
    upgrade = "{" + re.search(r'UpgradeCode="([0-9A-F-]+)"', wxs).group(1) + "}"
    expected = {"ProductVersion": msi_package.msi_version(version), "Manufacturer": "Tevrin",
                "ProductName": "SerWedge", "UpgradeCode": upgrade, "ALLUSERS": "1",
                "ProductCode": msi_package.product_code(version, machine)}
    for name, value in expected.items():
        if props.get(name) != value:
            fail(msi, "%s is %r, not %r" % (name, props.get(name), value))

    wxs_codes = dict(re.findall(r'<Component Id="(\w+)" Guid="([0-9A-F-]+)"', wxs))
    components = table(msi, "Component")
    for name in msi_package.COMPONENTS:
        wanted = msi_package.component_code(name, machine, "{" + wxs_codes[name] + "}")
        if components.get(name) != wanted:
            fail(msi, "component %s is %s, not %s" % (name, components.get(name), wanted))
        if machine != "win64" and wanted == "{" + wxs_codes[name] + "}":
            fail(msi, "component %s shares its code with the win64 package" % name)
    upgrade = subprocess.run(["msiinfo", "export", msi, "Upgrade"], check=True, capture_output=True,
                             text=True).stdout.splitlines()[3:]
    rows = [line.split("\t") for line in upgrade]
    if not any(r[-1] == "WIX_UPGRADE_DETECTED" and r[2] == msi_package.msi_version(version)
               and int(r[4]) == msi_package.UPGRADE_THROUGH_THIS_VERSION for r in rows):
        fail(msi, "does not replace the other machine's package of its version")
    action, arguments, condition, _ = msi_package.REMOVE_AUTOSTART
    if table(msi, "InstallExecuteSequence").get(action) != condition:
        fail(msi, "does not run SerWedge.exe %s at an uninstall" % arguments)

    directories = table(msi, "Directory")
    program_files = msi_package.MACHINES[machine][2]
    if directories.get("INSTALLDIR") != program_files or not msi_package_dir_named(msi, "INSTALLDIR", "SerWedge"):
        fail(msi, "does not install into %s\\SerWedge" % program_files)

    work = tempfile.mkdtemp(prefix="serwedge-check-msi.")
    try:
        subprocess.run(["msiextract", "-C", work, msi], check=True, capture_output=True)
        # msiextract names the 64-bit program folder as nothing: the
        # folder is checked in the Directory table instead.
        root = next((d for d, _, names in os.walk(work) if "SerWedge.exe" in names), work)
        found = sorted(os.path.relpath(os.path.join(d, n), root).replace(os.sep, "/")
                       for d, _, names in os.walk(work) for n in names)
        if found != sorted(INSTALLED):
            fail(msi, "installs %s" % found)
        for name in INSTALLED:
            if not filecmp.cmp(os.path.join(root, name), os.path.join(files, name), shallow=False):
                fail(msi, "its %s is not the archive's" % name)

        stage = os.path.join(work, "stage")
        os.makedirs(os.path.join(stage, "policies", "en-US"))
        for name in INSTALLED:
            shutil.copyfile(os.path.join(files, name), os.path.join(stage, name))
        again = os.path.join(work, os.path.basename(msi))
        with open(os.devnull, "w") as quiet:
            if msi_package.main(["msi_package.py", stage, version, machine, commit, epoch, again], quiet) != 0:
                fail(msi, "could not be made again")
        if not filecmp.cmp(msi, again, shallow=False):
            fail(msi, "made again from the same files and commit, it has other bytes")
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("check-msi: %s is complete (%d bytes, version %s for %s, package code %s)"
          % (msi, os.path.getsize(msi), version, machine, code))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
