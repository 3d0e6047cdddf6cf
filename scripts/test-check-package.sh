#!/bin/sh
# Shows that scripts/check-package.sh catches a program stamped with another
# time than the commit's: for each archive of the current version, a copy
# whose SerWedge.exe is stamped an hour later, with its sums made anew and
# the entry times kept, so that only the stamp is wrong. check-package.sh
# must refuse each copy for its stamp, and pass the archive itself. The same
# for the Windows Installer package: a copy whose package code is that of
# another commit (times and size kept) is refused for its package code.
set -eu
cd "$(dirname "$0")/.."

fail() { echo "test-check-package: $*" >&2; exit 1; }

if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
fi
epoch=$SOURCE_DATE_EPOCH
version=$(python3 scripts/release_archive.py version build/win32/app/SerWedge.exe)
work=$(mktemp -d "${TMPDIR:-/tmp}/serwedge-planted.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM

for pair in "win64 x86_64-w64-mingw32" "win32 i686-w64-mingw32"; do
    set -- $pair
    archive="dist/SerWedge-$version-$1.zip"
    SOURCE_DATE_EPOCH=$epoch ./scripts/check-package.sh "$archive" >/dev/null ||
        fail "$archive itself does not pass"

    dir="$work/$1"
    mkdir -p "$dir/planted"
    python3 scripts/release_archive.py extract "$archive" "$dir"
    SOURCE_DATE_EPOCH=$((epoch + 3600)) "$2-strip" -o "$dir/SerWedge.stamped" "$dir/SerWedge.exe"
    mv "$dir/SerWedge.stamped" "$dir/SerWedge.exe"
    (cd "$dir" && sha256sum SerWedge.exe SerWedge.txt LICENSE policies/SerWedge.admx \
        policies/en-US/SerWedge.adml > SHA256SUMS)
    planted="$dir/planted/$(basename "$archive")"
    SOURCE_DATE_EPOCH=$epoch python3 scripts/release_archive.py zip "$planted" \
        "$dir/SerWedge.exe" "$dir/SerWedge.txt" "$dir/LICENSE" \
        "policies/SerWedge.admx=$dir/policies/SerWedge.admx" \
        "policies/en-US/SerWedge.adml=$dir/policies/en-US/SerWedge.adml" "$dir/SHA256SUMS"

    if SOURCE_DATE_EPOCH=$epoch ./scripts/check-package.sh "$planted" 2>"$dir/why"; then
        fail "check-package.sh passed $1 stamped an hour after the commit"
    fi
    grep -q "SerWedge.exe is stamped $((epoch + 3600)) " "$dir/why" ||
        fail "check-package.sh refused the planted $1 archive, but not for its stamp: $(cat "$dir/why")"
    echo "test-check-package: $1 stamped an hour late is refused: $(cat "$dir/why")"

    msi="${archive%.zip}.msi"
    mkdir -p "$dir/planted-msi"
    cp "$archive" "$msi" "$dir/planted-msi/"
    planted_msi="$dir/planted-msi/$(basename "$msi")"
    python3 -c 'import sys; sys.path.insert(0, "scripts"); import msi_package as m; \
m.rewrite_summary(sys.argv[1], m.package_code(sys.argv[2], sys.argv[3], "another commit"), int(sys.argv[4]))' \
        "$planted_msi" "$version" "$1" "$epoch"
    if SOURCE_DATE_EPOCH=$epoch ./scripts/check-package.sh "$dir/planted-msi/$(basename "$archive")" 2>"$dir/why"; then
        fail "check-package.sh passed the $1 package with another commit's package code"
    fi
    grep -q "package code {[0-9A-F-]*}, not" "$dir/why" ||
        fail "check-package.sh refused the planted $1 package, but not for its package code: $(cat "$dir/why")"
    echo "test-check-package: $1 package of another commit is refused: $(grep 'package code' "$dir/why")"
done
