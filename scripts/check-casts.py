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

Each translation unit of the product (app/, base/, components/, keys/,
packets/, tests aside; or only the FILEs given) is read by clang for the MinGW-w64 target with the
defines, include folders and language of its compile command in the tree,
and the libstdc++ headers of MinGW-w64's GCC; nothing is built. Prints
every finding and fails when there is one.
"""

import concurrent.futures
import json
import os
import shlex
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PRODUCT_DIRS = ("app", "base", "components", "keys", "packets")
CHECKS = [
    # tree, target, what clang is asked to refuse
    ("win32", "i686-w64-mingw32", "-Werror=cast-calling-convention"),
    ("win64-product", "x86_64-w64-mingw32", "-Werror=shorten-64-to-32"),
]


def product_file(path):
    rel = os.path.relpath(path, ROOT)
    parts = rel.split(os.sep)
    return parts[0] in PRODUCT_DIRS and "tests" not in parts and rel.endswith(".cpp")


def libstdcxx(target):
    base = f"/usr/lib/gcc/{target}"
    versions = sorted(v for v in os.listdir(base) if v.endswith("-posix"))
    if not versions:
        sys.exit(f"check-casts: no posix GCC under {base}")
    include = f"{base}/{versions[-1]}/include/c++"
    return ["-nostdinc++", "-isystem", include, "-isystem", f"{include}/{target}"]


def check(entry, target, flag):
    args = shlex.split(entry["command"])
    kept = [a for a in args if a.startswith(("-D", "-I", "-std="))]
    command = (["clang++", f"--target={target}", "-fsyntax-only"] + libstdcxx(target) + kept
               + ["-Wno-everything", flag, entry["file"]])
    result = subprocess.run(command, cwd=entry["directory"], capture_output=True, text=True)
    return result.returncode, result.stderr


def main():
    failures = 0
    checked = 0
    for tree, target, flag in CHECKS:
        path = os.path.join(ROOT, "build", tree, "compile_commands.json")
        if not os.path.exists(path):
            sys.exit(f"check-casts: no {path} (configure the {tree} preset first)")
        only = {os.path.abspath(f) for f in sys.argv[1:]}
        entries = [e for e in json.load(open(path))
                   if product_file(e["file"]) and (not only or os.path.abspath(e["file"]) in only)]
        if not entries:
            sys.exit(f"check-casts: no product sources in {path}")
        with concurrent.futures.ThreadPoolExecutor(os.cpu_count() or 2) as pool:
            results = list(pool.map(lambda e: check(e, target, flag), entries))
        for entry, (code, err) in zip(entries, results):
            if code != 0:
                failures += 1
                sys.stderr.write(err)
        checked += len(entries)
    if failures:
        sys.exit(f"check-casts: {failures} of {checked} translation units refused")
    print(f"check-casts: {checked} translation units of the product, no calling convention cast on i686, "
          f"no 64-to-32-bit truncation on x86_64")


if __name__ == "__main__":
    main()
