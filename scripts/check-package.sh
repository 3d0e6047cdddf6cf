#!/bin/sh
# Checks the archive that scripts/package.sh wrote (by default the one named
# after the version of build/win32's SerWedge.exe):
#   - exactly SerWedge.exe, SerWedge.txt, LICENSE and SHA256SUMS, no folders;
#   - SHA256SUMS lists the other three and every sum matches;
#   - SerWedge.exe is a 32-bit Windows program whose file version is the one
#     in the archive's name, stripped (no symbols, no debug sections), of a
#     plausible size, importing only system DLLs (check-imports.sh);
#   - SerWedge.txt and LICENSE are the guide and licence of this tree, with
#     CR LF line ends.
set -eu
cd "$(dirname "$0")/.."

# Below this the program cannot be whole; above it, it was not stripped or
# something large came in by mistake.
MIN_EXE_BYTES=65536
MAX_EXE_BYTES=1048576

fail() { echo "check-package: $*" >&2; exit 1; }

archive="${1:-}"
if [ -z "$archive" ]; then
    version=$(python3 scripts/release_archive.py version build/win32/app/SerWedge.exe)
    archive="dist/SerWedge-$version-win32.zip"
fi
[ -f "$archive" ] || fail "no archive $archive (run scripts/package.sh)"
name_version=$(basename "$archive" | sed -n 's/^SerWedge-\([0-9]*\.[0-9]*\.[0-9]*\.[0-9]*\)-win32\.zip$/\1/p')
[ -n "$name_version" ] || fail "$archive is not named SerWedge-<a.b.c.d>-win32.zip"

names=$(python3 scripts/release_archive.py list "$archive" | LC_ALL=C sort | tr '\n' ' ')
[ "$names" = "LICENSE SHA256SUMS SerWedge.exe SerWedge.txt " ] ||
    fail "$archive holds: $names"

dir=$(mktemp -d "${TMPDIR:-/tmp}/serwedge-check.XXXXXX")
trap 'rm -rf "$dir"' EXIT INT TERM
python3 scripts/release_archive.py extract "$archive" "$dir"

# The sums: one line for each other file, all of them right.
listed=$(sed 's/^[0-9a-f]\{64\}  //' "$dir/SHA256SUMS" | LC_ALL=C sort | tr '\n' ' ')
[ "$listed" = "LICENSE SerWedge.exe SerWedge.txt " ] || fail "SHA256SUMS lists: $listed"
(cd "$dir" && sha256sum --check --strict --quiet SHA256SUMS) || fail "a sum in SHA256SUMS does not match"

# The program.
exe="$dir/SerWedge.exe"
x86_64-w64-mingw32-objdump -f "$exe" | grep -q 'file format pei-i386' ||
    fail "SerWedge.exe is not a 32-bit Windows program"
exe_version=$(python3 scripts/release_archive.py version "$exe")
[ "$exe_version" = "$name_version" ] ||
    fail "SerWedge.exe has version $exe_version, the archive's name $name_version"
if x86_64-w64-mingw32-objdump -h "$exe" | grep -q '\.debug'; then fail "SerWedge.exe has debug sections"; fi
x86_64-w64-mingw32-objdump -t "$exe" | grep -q '^\[ *[0-9]*\]' && fail "SerWedge.exe has a symbol table"
size=$(wc -c < "$exe")
[ "$size" -ge $MIN_EXE_BYTES ] && [ "$size" -le $MAX_EXE_BYTES ] ||
    fail "SerWedge.exe has $size bytes, not between $MIN_EXE_BYTES and $MAX_EXE_BYTES"
./scripts/check-imports.sh "$dir" >/dev/null || fail "SerWedge.exe imports more than system DLLs"

# The texts: this tree's, each line ended by CR LF.
for pair in "SerWedge.txt docs/SerWedge.txt" "LICENSE LICENSE"; do
    set -- $pair
    python3 - "$dir/$1" "$2" <<'PY' || fail "$1 is not $2 with CR LF line ends"
import sys
packed = open(sys.argv[1], "rb").read()
source = open(sys.argv[2], "rb").read().replace(b"\r\n", b"\n")
lines = packed.split(b"\r\n")
ok = (packed.endswith(b"\r\n") and all(b"\n" not in l and b"\r" not in l for l in lines)
      and packed.replace(b"\r\n", b"\n") == source)
sys.exit(0 if ok else 1)
PY
done

echo "check-package: $archive is complete ($size bytes of program, version $exe_version)"
