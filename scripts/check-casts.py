#!/usr/bin/env python3
"""Checks the product's sources for two faults that GCC lets through.

  scripts/check-casts.py [FILE...]   (after the win32 and win64-product
                                     trees have been configured)

- i686: a callback cast to a function type of another calling convention
  (cdecl where Windows calls stdcall): it compiles, and breaks the stack
  when Windows calls it. GCC's -Wcast-function-type compares only the
  parameters and the result; clang's -Wcast-calling-convention sees it.
- x86_64: a 64-bit value (a pointer-sized integer such as LPARAM or
  ULONG_PTR, a handle's value, a size) put into a 32-bit integer without a
  cast: clang's -Wshorten-64-to-32. GCC has it only inside -Wconversion.

The translation units of the product (app/, base/, components/, keys/,
packets/, tests aside; or only the FILEs given) are read by clang for the
MinGW-w64 target with the defines, include folders and language of their
compile commands in the tree, and the libstdc++ headers of MinGW-w64's GCC;
nothing is built. Only the Windows files (*_win.cpp) can hold a callback
for Windows, so the i686 pass reads those; the x86_64 pass reads all. The
Windows files get <windows.h> and the common standard headers from a
precompiled header (the product's files all have the same flags), which
cuts the time of the check to about a third; the sources that the build
compiles together (a unity batch) are read together, headers once. Prints
every finding and fails when there is one.
"""

import concurrent.futures
import json
import os
import shlex
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PRODUCT_DIRS = ("app", "base", "components", "keys", "packets")
CHECKS = [
    # tree, target, what clang is asked to refuse, whether portable files count
    ("win32", "i686-w64-mingw32", "-Werror=cast-calling-convention", False),
    ("win64-product", "x86_64-w64-mingw32", "-Werror=shorten-64-to-32", True),
]
PRECOMPILED = """#include <windows.h>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>
"""


def sources_of(entries):
    """The compile commands with each unity batch (a generated source that
    includes a few of a library's sources) replaced by its sources, each
    with the batch's command and the batch's name under "batch"."""
    for entry in entries:
        if f"{os.sep}Unity{os.sep}unity_" not in entry["file"]:
            yield entry
            continue
        with open(entry["file"]) as batch:
            for line in batch:
                if line.startswith("#include \""):
                    yield dict(entry, file=line.split('"')[1], batch=entry["file"])


def units_of(entries):
    """The translation units to read: a unity batch as the build compiles
    it, its headers read once for all its sources (a batch with a source
    the pass would leave out is read whole, which finds no more than the
    build compiles), and every other source by itself."""
    units = {}
    for entry in entries:
        key = entry.get("batch", entry["file"])
        unit = units.setdefault(key, dict(entry, file=key, sources=[]))
        unit["sources"].append(entry["file"])
    return list(units.values())


def product_file(path):
    rel = os.path.relpath(path, ROOT)
    parts = rel.split(os.sep)
    return parts[0] in PRODUCT_DIRS and "tests" not in parts and rel.endswith(".cpp")


def test_build(entry):
    """A product source compiled again for a test program (with flags of its
    own, for example other names), whose object goes under a tests folder."""
    args = shlex.split(entry["command"])
    output = args[args.index("-o") + 1] if "-o" in args else ""
    return f"tests{os.sep}" in output


def libstdcxx(target):
    base = f"/usr/lib/gcc/{target}"
    versions = sorted(v for v in os.listdir(base) if v.endswith("-posix"))
    if not versions:
        sys.exit(f"check-casts: no posix GCC under {base}")
    include = f"{base}/{versions[-1]}/include/c++"
    return ["-nostdinc++", "-isystem", include, "-isystem", f"{include}/{target}"]


def flags_of(entry):
    return [a for a in shlex.split(entry["command"]) if a.startswith(("-D", "-I", "-std="))]


def precompile(flags, target, folder):
    header = os.path.join(folder, f"{target}.h")
    with open(header, "w") as f:
        f.write(PRECOMPILED)
    pch = header + ".pch"
    command = (["clang++", f"--target={target}", "-x", "c++-header"] + libstdcxx(target) + flags
               + ["-Wno-everything", header, "-o", pch])
    result = subprocess.run(command, capture_output=True, text=True)
    if result.returncode != 0:
        sys.exit(f"check-casts: the precompiled header for {target} failed:\n{result.stderr}")
    return pch


def check(entry, target, flag, pch):
    command = ["clang++", f"--target={target}", "-fsyntax-only"] + libstdcxx(target) + flags_of(entry)
    if all(source.endswith("_win.cpp") for source in entry["sources"]):
        command += ["-include-pch", pch]
    command += ["-Wno-everything", flag, entry["file"]]
    result = subprocess.run(command, cwd=entry["directory"], capture_output=True, text=True)
    return result.returncode, result.stderr


def main():
    only = {os.path.abspath(f) for f in sys.argv[1:]}
    failures = 0
    checked = 0
    read = 0
    folder = tempfile.mkdtemp(prefix="serwedge-check-casts.")
    try:
        for tree, target, flag, portable_too in CHECKS:
            path = os.path.join(ROOT, "build", tree, "compile_commands.json")
            if not os.path.exists(path):
                sys.exit(f"check-casts: no {path} (configure the {tree} preset first)")
            entries = [e for e in sources_of(json.load(open(path)))
                       if product_file(e["file"]) and not test_build(e)
                       and (portable_too or e["file"].endswith("_win.cpp"))
                       and (not only or os.path.abspath(e["file"]) in only)]
            if not entries:
                continue
            flag_sets = {tuple(flags_of(e)) for e in entries}
            if len(flag_sets) != 1:
                sys.exit(f"check-casts: the product's files in {tree} are compiled with different flags")
            pch = precompile(list(flag_sets.pop()), target, folder)
            # The files asked for are read one by one; everything, batch by batch.
            units = [dict(e, sources=[e["file"]]) for e in entries] if only else units_of(entries)
            with concurrent.futures.ThreadPoolExecutor(os.cpu_count() or 2) as pool:
                results = list(pool.map(lambda u: check(u, target, flag, pch), units))
            for code, err in results:
                if code != 0:
                    failures += 1
                    sys.stderr.write(err)
            checked += len(entries)
            read += len(units)
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    if not checked:
        sys.exit("check-casts: no product sources to read")
    if failures:
        sys.exit(f"check-casts: {failures} of {read} translation units refused")
    print(f"check-casts: {checked} sources of the product read in {read} translation units, no calling "
          f"convention cast on i686, no 64-to-32-bit truncation on x86_64")


if __name__ == "__main__":
    main()
