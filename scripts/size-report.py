#!/usr/bin/env python3
"""Prints where the bytes of a product's SerWedge.exe go, from the link map
that its link writes beside it (app/SerWedge.map):

    scripts/size-report.py [BUILD_DIR]      # build/win32 unless given

One row per part: our code by folder (app, keys, packets, components, base),
each run-time library, the resources, the linker's own tables; columns for
code (.text), data (.rdata, .data and the like), unwind tables (.eh_frame on
i686, .pdata/.xdata on x86_64) and all. The last rows are the section and
header padding and the program file's size. Run it after a change and compare
with the figures in README.md: a part that grew by kilobytes shows at once.

After a link-time optimised link, our code comes out of the linker's own
units (ltrans objects) and not out of our objects; each function is then
given to the folder whose object defined it (read with gcc-nm from the
build tree's libraries), its unit's unwind tables shared out in proportion
to code, and what cannot be placed (merged or renamed beyond recognition) is
shown as "ours, not placed".
"""

import collections
import os
import re
import subprocess
import sys

OURS = ("app", "keys", "packets", "components", "base")
LIBRARIES = (
    ("libstdc++", "libstdc++ (C++ library)"),
    ("libpthread", "winpthread (thread support)"),
    ("libwinpthread", "winpthread (thread support)"),
    ("libmingwex", "mingwex (MinGW extras)"),
    ("libgcc_eh", "gcc_eh (unwinder)"),
    ("libgcc", "gcc (helpers)"),
)
OTHER_LIBRARIES = "other run time (crt, mingw32, msvcrt glue)"
IMPORTS = "imports (DLL tables and stubs)"
RESOURCES = "resources (icons, manifest, version)"
LINKER = "linker (relocations)"
NOT_PLACED = "ours, not placed"
COLUMNS = ("code", "data", "unwind")


def column(section):
    if section.startswith(".text"):
        return "code"
    if section.startswith((".eh_frame", ".pdata", ".xdata", ".gcc_except_table")):
        return "unwind"
    return "data"


def part_of(path):
    """The part that an input file of the link belongs to."""
    if path.endswith(".res"):
        return RESOURCES
    if path in ("dll stuff", "linker stubs"):
        return IMPORTS
    archive = re.match(r"(.*?)([^/]+)\.a\((.*)\)$", path)
    if archive:
        folder, name = archive.group(1), archive.group(2)
        for prefix, label in LIBRARIES:
            if name == prefix:
                return label
        if name.startswith("libserwedge"):
            return folder.strip("/").split("/")[0]
        if "_defs" in archive.group(3) or re.match(r"lib\w+s\d+\.o$", archive.group(3)) or \
                re.search(r"lib\w+_[a-z]\d*\.o$|_iname\.o$|_head_", archive.group(3)):
            return IMPORTS
        return OTHER_LIBRARIES
    top = path.split("/")[0]
    if top in OURS:
        return top
    return OTHER_LIBRARIES


def input_sections(map_path):
    """(output section, input section, size, file) for each piece of the
    program that the map lists, *fill* padding as file "*fill*"."""
    with open(map_path, encoding="utf-8", errors="replace") as f:
        lines = f.read().split("Linker script and memory map", 1)[1].splitlines()
    output = None
    pending = None
    entry = re.compile(r"^\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(\S.*)$")
    for line in lines:
        head = re.match(r"^(\.\S+|/DISCARD/)(\s+0x[0-9a-f]+\s+0x[0-9a-f]+.*)?$", line)
        if head:
            output = head.group(1)
            pending = None
            continue
        if output is None or output == "/DISCARD/":
            continue
        fill = re.match(r"^ \*fill\*\s+0x[0-9a-f]+\s+0x([0-9a-f]+)", line)
        if fill:
            yield output, "*fill*", int(fill.group(1), 16), "*fill*"
            continue
        piece = re.match(r"^ (\.\S+|COMMON)(\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(\S.*))?$", line)
        if piece:
            if piece.group(2):
                yield output, piece.group(1), int(piece.group(4), 16), piece.group(5)
                pending = None
            else:
                pending = piece.group(1)
            continue
        if pending:
            cont = entry.match(line)
            if cont:
                yield output, pending, int(cont.group(2), 16), cont.group(3)
            pending = None


def symbol_folders(build_dir, map_path):
    """Symbol name -> our folder, from our libraries that the link loaded,
    and the names of our classes -> folder, to place the library's templates
    made for them (the std::function handlers of our lambdas and the like)."""
    prefix = "i686-w64-mingw32-"
    with open(map_path, encoding="utf-8", errors="replace") as f:
        text = f.read()
    if "x86_64-w64-mingw32" in text:
        prefix = "x86_64-w64-mingw32-"
    folders, owners = {}, {}
    for lib in re.findall(r"^LOAD (\S+)$", text, re.M):
        top = lib.split("/")[0]
        if top not in OURS:
            continue
        path = os.path.join(build_dir, lib)
        # objdump lists the local symbols too; gcc-nm the optimiser's form
        # when there is no ordinary code beside it.
        for tool in (["objdump", "-t"], ["gcc-nm", "--defined-only"]):
            try:
                out = subprocess.run([prefix + tool[0]] + tool[1:] + [path], capture_output=True,
                                     text=True, check=False).stdout
            except OSError:
                continue
            for row in out.splitlines():
                fields = row.split()
                if tool[0] == "objdump" and "(scl" not in row:
                    continue
                if tool[0] == "gcc-nm" and len(fields) != 3:
                    continue
                name = plain(fields[-1])
                folders.setdefault(name, top)
                owner = re.match(r"ZNK?(\d+)", name)
                if owner:
                    token = name[owner.end():owner.end() + int(owner.group(1))]
                    if token == "_GLOBAL__N_1":  # a class of a file's own
                        inner = re.match(r"(\d+)", name[owner.end() + 12:])
                        token = inner and name[owner.end() + 12 + inner.end():][:int(inner.group(1))]
                    if token and not token.startswith("__"):  # not the library's own
                        owners.setdefault(token, top)
    return folders, owners


def plain(name):
    """A symbol's or section's function name without the decorations that
    i686 names and link-time optimisation add."""
    name = re.sub(r"@\d+$", "", name)
    name = re.sub(r"\.(lto_priv|constprop|isra|part|cold)(\.\d+)?", "", name)
    return name.lstrip("_")


def ltrans_part(section, known):
    folders, owners = known
    name = plain(re.sub(r"^\.[a-z_]+(\.(unlikely|hot|startup))?[$.]", "", section))
    if name in folders:
        return folders[name]
    for count, rest in re.findall(r"(\d+)([A-Za-z_]\w*)", name):
        token = rest[:int(count)]
        if len(token) == int(count) and token in owners:
            return owners[token]
    return NOT_PLACED


def main():
    build_dir = sys.argv[1] if len(sys.argv) > 1 else "build/win32"
    map_path = os.path.join(build_dir, "app", "SerWedge.map")
    exe_path = os.path.join(build_dir, "app", "SerWedge.exe")
    if not os.path.exists(map_path):
        sys.exit(f"size-report: no {map_path}; build the SerWedge target of {build_dir} first")

    sizes = collections.defaultdict(lambda: collections.Counter())
    ltrans_code = collections.defaultdict(collections.Counter)  # unit -> part -> code bytes
    ltrans_unwind = collections.Counter()
    folders = None
    for output, section, size, path in input_sections(map_path):
        if size == 0 or output == ".bss" or section.startswith(".bss") or section == "COMMON":
            continue
        if path == "*fill*":
            sizes["padding"][column(output)] += size
            continue
        if output == ".rsrc":
            sizes[RESOURCES]["data"] += size
            continue
        if output == ".reloc":
            sizes[LINKER]["data"] += size
            continue
        if output == ".idata":
            sizes[IMPORTS]["data"] += size
            continue
        if "ltrans" in path:
            if folders is None:
                folders = symbol_folders(build_dir, map_path)
            col = column(output)
            if col == "unwind":
                ltrans_unwind[path] += size
                continue
            part = ltrans_part(section, folders)
            sizes[part][col] += size
            if col == "code":
                ltrans_code[path][part] += size
            continue
        sizes[part_of(path)][column(output)] += size

    for unit, unwind in ltrans_unwind.items():
        code = ltrans_code.get(unit)
        total = sum(code.values()) if code else 0
        if not total:
            sizes[NOT_PLACED]["unwind"] += unwind
            continue
        shared = 0
        parts = sorted(code)
        for part in parts[:-1]:
            share = unwind * code[part] // total
            sizes[part]["unwind"] += share
            shared += share
        sizes[parts[-1]]["unwind"] += unwind - shared

    file_size = os.path.getsize(exe_path) if os.path.exists(exe_path) else None
    order = [p for p in OURS] + [NOT_PLACED] + sorted({label for _, label in LIBRARIES}) + \
        [OTHER_LIBRARIES, IMPORTS, RESOURCES, LINKER]
    print(f"{'part':44} {'code':>8} {'data':>8} {'unwind':>8} {'all':>8}")
    listed = sum(sizes["padding"].values())

    def row(label, counter):
        values = [counter[c] for c in COLUMNS]
        print(f"{label:44} " + " ".join(f"{v:8d}" for v in values) + f" {sum(values):8d}")

    ours = collections.Counter()
    for part in order:
        if part in sizes and sum(sizes[part].values()):
            row(part, sizes[part])
            listed += sum(sizes[part].values())
            if part in OURS or part == NOT_PLACED:
                ours.update(sizes[part])
    print("-" * 80)
    row("ours in all", ours)
    libs = collections.Counter()
    for part in sorted({label for _, label in LIBRARIES}) + [OTHER_LIBRARIES]:
        libs.update(sizes.get(part, {}))
    row("run-time libraries in all", libs)
    if file_size is not None:
        print(f"{'headers, alignment padding':44} {'':>26} {file_size - listed + sum(sizes['padding'].values()):8d}")
        print(f"{'SerWedge.exe':44} {'':>26} {file_size:8d}")


if __name__ == "__main__":
    main()
