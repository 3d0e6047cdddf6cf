#!/usr/bin/env python3
"""Writes one Windows Installer package of SerWedge with wixl (msitools).

    msi_package.py STAGE VERSION MACHINE COMMIT EPOCH OUTPUT

STAGE holds SerWedge.exe, SerWedge.txt, LICENSE and policies/ as the
package installs them; MACHINE is win64 or win32. installer/SerWedge.wxs
describes the package; this script gives it what wixl cannot:

- the product code, fixed per version and machine (a newer version is a
  product of its own under the one upgrade code), and the components'
  codes per machine: the x86_64 package keeps those of installer/SerWedge.wxs,
  the i686 one has its own, so that the two never share a component
  (each installs into its own folder);
- the upgrade of the same version: the other machine's package of the same
  version is replaced as an older version is (the Upgrade table's maximum
  taken inclusively; wixl writes it exclusively), so that there is one
  installation;
- the uninstall's run of the installed SerWedge.exe /removeautostart, as
  the user who uninstalls, before the files go: it removes the values
  "Start with Windows" wrote for that user (not in an upgrade, which keeps
  them);
- the package's version: Windows Installer compares the first three
  numbers of a version only, and the program's fourth number counts its
  builds; the program's a.b.c.d is the package's a.b.(1000c + d), so that
  1.1.0.15 replaces 1.1.0.14 and 1.1.1.0 replaces both;
- the 64-bit registry for the search of the machine's Run value in the
  x86_64 package;
- the condition of the component that writes the machine's Run value, and
  immediate actions for the repair by the same package (wixl writes no
  component conditions and makes every custom action deferred);
- the same bytes for the same commit: wixl writes a random package code
  and the build time into the summary information, and the cabinet keeps
  the files' times. The files are stamped with EPOCH (the commit time),
  the package code is derived from the version, machine and COMMIT, and
  the summary's times are EPOCH; these are rewritten in place, same size.
"""

import os
import re
import shutil
import struct
import subprocess
import sys
import uuid

sys.path.append("/usr/lib/python3/dist-packages")  # Debian's python3-olefile
import olefile  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
WXS = os.path.join(HERE, "..", "installer", "SerWedge.wxs")
# The name space of the codes derived here.
NAMESPACE = uuid.UUID("2F5C1E7B-8A0D-4E36-9B4C-61D07A3E9F12")

MACHINES = {
    # wixl's architecture, Win64 of the components, the program folder
    "win64": ("x64", "yes", "ProgramFiles64Folder"),
    "win32": ("x86", "no", "ProgramFilesFolder"),
}

COMPONENTS = ("Program", "Guide", "Licence", "PolicyTemplate", "PolicyTexts", "AutoStart")
AUTOSTART_CONDITION = 'AUTOSTART = "1" OR AUTOSTARTBEFORE'
REPAIR_ACTIONS = ("RepairAll", "RepairMode")
# RegLocator types: the value as it is stored, in the 64-bit registry.
LOCATOR_RAW = 2
LOCATOR_64BIT = 16
# A custom action that sets a property, run where it is scheduled.
SET_PROPERTY_IMMEDIATE = 51
# msidbUpgradeAttributesMigrateFeatures | msidbUpgradeAttributesVersionMaxInclusive
UPGRADE_THROUGH_THIS_VERSION = 1 | 512
# An installed program run where it is scheduled, its exit code not looked
# at (msidbCustomActionTypeExe | SourceFile | Continue).
RUN_INSTALLED_PROGRAM = 2 | 16 | 64
REMOVE_AUTOSTART = ("RemoveUsersAutoStart", "/removeautostart",
                    'REMOVE ~= "ALL" AND NOT UPGRADINGPRODUCTCODE', 1501)

PID_REVNUMBER = 9
PID_CREATE_DTM = 12
PID_LASTSAVE_DTM = 13
VT_LPSTR = 30
VT_FILETIME = 64
SUMMARY_STREAM = "\x05SummaryInformation"


def msi_version(version):
    parts = version.split(".")
    if len(parts) != 4 or not all(p.isdigit() for p in parts):
        raise ValueError("not a version of four numbers: %s" % version)
    a, b, c, d = (int(p) for p in parts)
    if a > 255 or b > 255 or d > 999 or c * 1000 + d > 65535:
        raise ValueError("%s has no package version (a, b to 255, d to 999, c to 64)" % version)
    return "%d.%d.%d" % (a, b, c * 1000 + d)


def braced(code):
    return "{" + str(code).upper() + "}"


def product_code(version, machine):
    return braced(uuid.uuid5(NAMESPACE, "SerWedge product %s %s" % (version, machine)))


def component_code(component, machine, wxs_code):
    if machine == "win64":
        return wxs_code
    return braced(uuid.uuid5(NAMESPACE, "SerWedge component %s %s" % (component, machine)))


def package_code(version, machine, commit):
    return braced(uuid.uuid5(NAMESPACE, "SerWedge package %s %s %s" % (version, machine, commit)))


def filetime(epoch):
    return (int(epoch) + 11644473600) * 10000000


def stamp_tree(folder, epoch):
    for root, _dirs, files in os.walk(folder):
        for name in files:
            os.utime(os.path.join(root, name), (epoch, epoch))


def summary_properties(data):
    """{property id: (type, offset of its value in data)} of the first set."""
    (count,) = struct.unpack_from("<I", data, 24)
    if count < 1:
        raise ValueError("no property set in the summary information")
    (section,) = struct.unpack_from("<I", data, 28 + 16)
    (_size, nprops) = struct.unpack_from("<II", data, section)
    props = {}
    for i in range(nprops):
        pid, offset = struct.unpack_from("<II", data, section + 8 + 8 * i)
        (vtype,) = struct.unpack_from("<I", data, section + offset)
        props[pid] = (vtype, section + offset + 4)
    return props


def summary_times(msi):
    """The creation and last-saved times of the summary, as FILETIMEs."""
    ole = olefile.OleFileIO(msi)
    try:
        data = ole.openstream(SUMMARY_STREAM).read()
    finally:
        ole.close()
    props = summary_properties(data)
    return [struct.unpack_from("<Q", data, props[pid][1])[0] if pid in props else None
            for pid in (PID_CREATE_DTM, PID_LASTSAVE_DTM)]


def rewrite_summary(msi, code, epoch):
    ole = olefile.OleFileIO(msi, write_mode=True)
    try:
        data = bytearray(ole.openstream(SUMMARY_STREAM).read())
        props = summary_properties(bytes(data))
        vtype, at = props[PID_REVNUMBER]
        (length,) = struct.unpack_from("<I", data, at)
        value = code.encode("ascii") + b"\0"
        if vtype != VT_LPSTR or length != len(value):
            raise ValueError("the package code is not a text of %d bytes" % len(value))
        data[at + 4 : at + 4 + length] = value
        for pid in (PID_CREATE_DTM, PID_LASTSAVE_DTM):
            if pid not in props:
                continue
            vtype, at = props[pid]
            if vtype != VT_FILETIME:
                raise ValueError("summary property %d is not a time" % pid)
            struct.pack_into("<Q", data, at, filetime(epoch))
        ole.write_stream(SUMMARY_STREAM, bytes(data))
    finally:
        ole.close()


def main(argv, tool_output=None):
    if len(argv) != 7:
        sys.stderr.write(__doc__)
        return 2
    stage, version, machine, commit, epoch, output = argv[1:]
    if machine not in MACHINES:
        sys.stderr.write("msi_package: unknown machine %s\n" % machine)
        return 2
    arch, win64, program_files = MACHINES[machine]
    epoch = int(epoch)

    stamp_tree(stage, epoch)
    # wixl takes the files' sources relative to the folder it runs in.
    wxs = os.path.join(stage, "SerWedge.wxs")
    shutil.copyfile(WXS, wxs)
    output = os.path.abspath(output)
    if os.path.exists(output):
        os.remove(output)
    subprocess.run(
        ["wixl", "-a", arch, "-D", "Version=" + msi_version(version), "-D", "FileVersion=" + version,
         "-D", "ProductCode=" + product_code(version, machine),
         "-D", "Win64=" + win64, "-D", "ProgramFilesFolder=" + program_files,
         "-o", output, "SerWedge.wxs"],
        cwd=stage, check=True, stdout=tool_output, stderr=tool_output)
    os.remove(wxs)
    queries = ["UPDATE `Component` SET `Condition` = '%s' WHERE `Component` = 'AutoStart'"
               % AUTOSTART_CONDITION]
    if machine != "win64":
        queries += ["UPDATE `Component` SET `ComponentId` = '%s' WHERE `Component` = '%s'"
                    % (component_code(c, machine, None), c) for c in COMPONENTS]
    # The attributes are part of the row's key: the row is made anew.
    upgrade_code = "{" + re.search(r'UpgradeCode="([0-9A-F-]+)"', open(WXS).read()).group(1) + "}"
    queries += ["DELETE FROM `Upgrade` WHERE `ActionProperty` = 'WIX_UPGRADE_DETECTED'",
                "INSERT INTO `Upgrade` (`UpgradeCode`, `VersionMax`, `Attributes`, `ActionProperty`) "
                "VALUES ('%s', '%s', %d, 'WIX_UPGRADE_DETECTED')"
                % (upgrade_code, msi_version(version), UPGRADE_THROUGH_THIS_VERSION)]
    action, arguments, condition, sequence = REMOVE_AUTOSTART
    queries += ["INSERT INTO `CustomAction` (`Action`, `Type`, `Source`, `Target`) "
                "VALUES ('%s', %d, 'SerWedgeExe', '%s')" % (action, RUN_INSTALLED_PROGRAM, arguments),
                "INSERT INTO `InstallExecuteSequence` (`Action`, `Condition`, `Sequence`) "
                "VALUES ('%s', '%s', %d)" % (action, condition, sequence)]
    queries += ["UPDATE `CustomAction` SET `Type` = %d WHERE `Action` = '%s'"
                % (SET_PROPERTY_IMMEDIATE, action) for action in REPAIR_ACTIONS]
    if win64 == "yes":
        # The search reads the 64-bit registry, where the value is written.
        queries += ["UPDATE `RegLocator` SET `Type` = %d WHERE `Signature_` = 'AutoStartBefore'"
                    % (LOCATOR_RAW | LOCATOR_64BIT)]
    # AUTOSTART reaches the installation also when it runs elevated.
    queries += ["UPDATE `Property` SET `Value` = 'WIX_DOWNGRADE_DETECTED;WIX_UPGRADE_DETECTED;AUTOSTART' "
                "WHERE `Property` = 'SecureCustomProperties'"]
    for query in queries:
        subprocess.run(["msibuild", output, "-q", query], check=True, stdout=tool_output, stderr=tool_output)
    rewrite_summary(output, package_code(version, machine, commit), epoch)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
