#!/bin/sh
# Checks the archives that scripts/package.sh wrote: the ones given, or by
# default both, dist/SerWedge-<version>-win64.zip and -win32.zip, <version>
# being that of build/win32's SerWedge.exe, and the Windows Installer package
# beside each (scripts/check-msi.py: machine, version, codes, times, the
# files it installs, and the same bytes when made again). For each archive:
#   - exactly SerWedge.exe, SerWedge.txt, LICENSE, SHA256SUMS and the policy
#     templates policies/SerWedge.admx and policies/en-US/SerWedge.adml;
#   - SHA256SUMS lists the others and every sum matches;
#   - SerWedge.exe is a Windows program for the archive's machine (win64:
#     x86_64, win32: i686) whose file version is the one in the archive's
#     name, stripped (no symbols, no debug sections), of a plausible size
#     and within its limit, importing only system DLLs (check-imports.sh);
#   - the time stamp in its PE header, and the time of every entry, is the
#     time of the last commit (SOURCE_DATE_EPOCH when set), as package.sh
#     made them: what makes two packagings of one commit the same;
#   - SerWedge.txt, LICENSE and the templates are this tree's, with CR LF
#     line ends.
set -eu
cd "$(dirname "$0")/.."

# Below this the program cannot be whole; above it, it was not stripped or
# something large came in by mistake.
MIN_EXE_BYTES=65536
MAX_EXE_BYTES=1048576

fail() { echo "check-package: $*" >&2; exit 1; }

if [ -n "${SOURCE_DATE_EPOCH:-}" ]; then
    epoch=$SOURCE_DATE_EPOCH
else
    epoch=$(git log -1 --format=%ct 2>/dev/null) || fail "no commit, and SOURCE_DATE_EPOCH is not set"
fi
commit=$(git rev-parse HEAD 2>/dev/null || echo none)

check_archive() {
    archive=$1
    [ -f "$archive" ] || fail "no archive $archive (run scripts/package.sh)"
    base=$(basename "$archive")
    name_version=$(echo "$base" | sed -n 's/^SerWedge-\([0-9]*\.[0-9]*\.[0-9]*\.[0-9]*\)-win\(32\|64\)\.zip$/\1/p')
    [ -n "$name_version" ] || fail "$archive is not named SerWedge-<a.b.c.d>-win32.zip or -win64.zip"
    case "$base" in
        *-win64.zip) format=pei-x86-64 machine=x86_64 ;;
        *) format=pei-i386 machine=i686 ;;
    esac

    names=$(python3 scripts/release_archive.py list "$archive" | LC_ALL=C sort | tr '\n' ' ')
    [ "$names" = "LICENSE SHA256SUMS SerWedge.exe SerWedge.txt policies/SerWedge.admx policies/en-US/SerWedge.adml " ] ||
        fail "$archive holds: $names"

    dir=$(mktemp -d "${TMPDIR:-/tmp}/serwedge-check.XXXXXX")
    trap 'rm -rf "$dir"' EXIT INT TERM
    python3 scripts/release_archive.py extract "$archive" "$dir"

    # The sums: one line for each other file, all of them right.
    listed=$(sed 's/^[0-9a-f]\{64\}  //' "$dir/SHA256SUMS" | LC_ALL=C sort | tr '\n' ' ')
    [ "$listed" = "LICENSE SerWedge.exe SerWedge.txt policies/SerWedge.admx policies/en-US/SerWedge.adml " ] ||
        fail "$archive: SHA256SUMS lists: $listed"
    (cd "$dir" && sha256sum --check --strict --quiet SHA256SUMS) ||
        fail "$archive: a sum in SHA256SUMS does not match"

    # The program.
    exe="$dir/SerWedge.exe"
    x86_64-w64-mingw32-objdump -f "$exe" | grep -q "file format $format\$" ||
        fail "$archive: SerWedge.exe is not a Windows program for $machine"
    exe_version=$(python3 scripts/release_archive.py version "$exe")
    [ "$exe_version" = "$name_version" ] ||
        fail "$archive: SerWedge.exe has version $exe_version, the archive's name $name_version"
    if x86_64-w64-mingw32-objdump -h "$exe" | grep -q '\.debug'; then
        fail "$archive: SerWedge.exe has debug sections"
    fi
    x86_64-w64-mingw32-objdump -t "$exe" | grep -q '^\[ *[0-9]*\]' &&
        fail "$archive: SerWedge.exe has a symbol table"
    size=$(wc -c < "$exe")
    [ "$size" -ge $MIN_EXE_BYTES ] && [ "$size" -le $MAX_EXE_BYTES ] ||
        fail "$archive: SerWedge.exe has $size bytes, not between $MIN_EXE_BYTES and $MAX_EXE_BYTES"
    # The imports, and the product's own size limit.
    ./scripts/check-imports.sh "$dir" >/dev/null ||
        fail "$archive: SerWedge.exe imports more than system DLLs, or is above its size limit"

    # The time stamps.
    stamp=$(python3 scripts/release_archive.py stamp "$exe")
    [ "$stamp" = "$epoch" ] ||
        fail "$archive: SerWedge.exe is stamped $stamp ($(date -u -d "@$stamp" '+%F %T') UTC), the commit time is $epoch ($(date -u -d "@$epoch" '+%F %T') UTC)"
    # Zip keeps times to two seconds, from 1980 on.
    zip_time=$((epoch < 315532800 ? 315532800 : epoch - epoch % 2))
    for t in $(python3 scripts/release_archive.py times "$archive"); do
        [ "$t" = "$zip_time" ] || fail "$archive: an entry has the time $t, not $zip_time"
    done

    # The texts: this tree's, each line ended by CR LF.
    for pair in "SerWedge.txt docs/SerWedge.txt" "LICENSE LICENSE" "policies/SerWedge.admx policies/SerWedge.admx" \
        "policies/en-US/SerWedge.adml policies/en-US/SerWedge.adml"; do
        set -- $pair
        python3 - "$dir/$1" "$2" <<'PY' || fail "$archive: $1 is not $2 with CR LF line ends"
import sys
packed = open(sys.argv[1], "rb").read()
source = open(sys.argv[2], "rb").read().replace(b"\r\n", b"\n")
lines = packed.split(b"\r\n")
ok = (packed.endswith(b"\r\n") and all(b"\n" not in l and b"\r" not in l for l in lines)
      and packed.replace(b"\r\n", b"\n") == source)
sys.exit(0 if ok else 1)
PY
    done

    # The package beside the archive installs these very files.
    python3 scripts/check-msi.py "${archive%.zip}.msi" "$dir" "$commit" "$epoch" || fail "${archive%.zip}.msi is refused"

    rm -rf "$dir"
    trap - EXIT INT TERM
    echo "check-package: $archive is complete ($size bytes of program for $machine, version $exe_version, stamped $stamp)"
}

if [ $# -eq 0 ]; then
    version=$(python3 scripts/release_archive.py version build/win32/app/SerWedge.exe)
    set -- "dist/SerWedge-$version-win64.zip" "dist/SerWedge-$version-win32.zip"
fi
for archive in "$@"; do check_archive "$archive"; done
