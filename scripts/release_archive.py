#!/usr/bin/env python3
"""Helpers of package.sh and check-package.sh.

  release_archive.py version EXE          the four-number file version of EXE
  release_archive.py stamp EXE            the time stamp of EXE's PE header
  release_archive.py times ZIP            each entry's time, as seconds since 1970
  release_archive.py crlf SRC DST         copy SRC to DST with CR LF line ends
  release_archive.py zip OUT FILE...      write the archive OUT holding FILEs
                                          (NAME=FILE: FILE as the entry NAME,
                                          such as policies/en-US/SerWedge.adml)
  release_archive.py list ZIP             the archive's names, one a line
  release_archive.py extract ZIP DIR      unpack ZIP into DIR

The version is read from the fixed part of the version resource
(VS_FIXEDFILEINFO), which Windows shows as "File version". The archive is
reproducible: entries in the given order, each stamped with the time in
SOURCE_DATE_EPOCH (else 1980-01-01), no entries of their own for folders.
"""

import calendar
import os
import struct
import sys
import time
import zipfile

VS_FIXEDFILEINFO_SIGNATURE = 0xFEEF04BD
VERSION_KEY = "VS_VERSION_INFO".encode("utf-16-le") + b"\0\0"


def file_version(path):
    data = open(path, "rb").read()
    key = data.find(VERSION_KEY)
    if key < 0:
        sys.exit(f"{path}: no version resource")
    # The fixed part follows the key, aligned to 4 bytes in the resource.
    start = key + len(VERSION_KEY)
    sig = data.find(struct.pack("<I", VS_FIXEDFILEINFO_SIGNATURE), start, start + 8)
    if sig < 0:
        sys.exit(f"{path}: version resource without its fixed part")
    _, _, ms, ls = struct.unpack_from("<IIII", data, sig)
    return f"{ms >> 16}.{ms & 0xFFFF}.{ls >> 16}.{ls & 0xFFFF}"


def pe_stamp(path):
    data = open(path, "rb").read()
    if data[:2] != b"MZ" or len(data) < 0x40:
        sys.exit(f"{path}: not a Windows program")
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        sys.exit(f"{path}: no PE header")
    # The COFF header follows the signature: machine, sections, time stamp.
    return struct.unpack_from("<I", data, pe + 8)[0]


def entry_times(path):
    with zipfile.ZipFile(path) as archive:
        return [calendar.timegm(info.date_time + (0, 0, 0)) for info in archive.infolist()]


def to_crlf(src, dst):
    text = open(src, "rb").read().replace(b"\r\n", b"\n")
    open(dst, "wb").write(text.replace(b"\n", b"\r\n"))


def write_zip(out, files):
    epoch = int(os.environ.get("SOURCE_DATE_EPOCH", "315532800"))
    stamp = time.gmtime(max(epoch, 315532800))[:6]  # zip cannot go before 1980
    names = [f.split("=", 1)[0] if "=" in f else os.path.basename(f) for f in files]
    files = [f.split("=", 1)[1] if "=" in f else f for f in files]
    if len(set(names)) != len(names):
        sys.exit("zip: two files of one name")
    tmp = out + ".part"
    with zipfile.ZipFile(tmp, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as archive:
        for path, name in zip(files, names):
            info = zipfile.ZipInfo(name, stamp)
            info.create_system = 0  # MS-DOS attributes: what Windows expects
            info.external_attr = 0x20  # archive bit, not read-only
            info.compress_type = zipfile.ZIP_DEFLATED
            archive.writestr(info, open(path, "rb").read())
    os.replace(tmp, out)


def main(argv):
    if len(argv) == 3 and argv[1] == "version":
        print(file_version(argv[2]))
    elif len(argv) == 3 and argv[1] == "stamp":
        print(pe_stamp(argv[2]))
    elif len(argv) == 3 and argv[1] == "times":
        for t in entry_times(argv[2]):
            print(t)
    elif len(argv) == 4 and argv[1] == "crlf":
        to_crlf(argv[2], argv[3])
    elif len(argv) >= 4 and argv[1] == "zip":
        write_zip(argv[2], argv[3:])
    elif len(argv) == 3 and argv[1] == "list":
        with zipfile.ZipFile(argv[2]) as archive:
            for name in archive.namelist():
                print(name)
    elif len(argv) == 4 and argv[1] == "extract":
        with zipfile.ZipFile(argv[2]) as archive:
            bad = archive.testzip()
            if bad:
                sys.exit(f"{argv[2]}: {bad} is damaged")
            for name in archive.namelist():
                parts = name.split("/")
                if "\\" in name or any(not p or p.startswith(".") for p in parts) or (
                        len(parts) > 1 and parts[0] != "policies"):
                    sys.exit(f"{argv[2]}: unexpected entry {name!r}")
            archive.extractall(argv[3])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
