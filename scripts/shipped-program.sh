#!/bin/sh
# The program that the Windows tests start: packages the products from the
# sources as they are (scripts/package.sh; quick when both product trees are
# up to date) and unpacks the win64 archive into DIR, so that the tests run
# the very SerWedge.exe a user downloads, beside the archive's SHA256SUMS.
# The win64 Windows Installer package goes there too, as SerWedge-win64.msi,
# with SerWedge-newer-win64.msi: the same files as a package of the next
# version (the fourth number one up), for the tests of an upgrade, and the
# i686 package of the version as SerWedge-win32.msi.
#
#   scripts/shipped-program.sh DIR
#
# CTest runs it as the fixture of the tests that start SerWedge.exe.
set -eu
[ $# -eq 1 ] || { echo "usage: $0 DIR" >&2; exit 2; }
mkdir -p "$1"
out=$(cd "$1" && pwd)
cd "$(dirname "$0")/.."

log=$(mktemp "${TMPDIR:-/tmp}/serwedge-shipped.XXXXXX")
trap 'rm -f "$log"' EXIT INT TERM
if ! ./scripts/package.sh windows >"$log" 2>&1; then
    cat "$log" >&2
    echo "shipped-program: packaging failed" >&2
    exit 1
fi
archive=$(tail -n 2 "$log" | head -n 1)
case "$archive" in
    dist/SerWedge-*-win64.zip) ;;
    *) cat "$log" >&2; echo "shipped-program: package.sh named no win64 archive" >&2; exit 1 ;;
esac

rm -rf "$out"
mkdir -p "$out"
python3 scripts/release_archive.py extract "$archive" "$out"
cp "${archive%.zip}.msi" "$out/SerWedge-win64.msi"
# The i686 package of the same version, for the test that one machine's
# package replaces the other's.
cp "$(echo "${archive%.zip}.msi" | sed 's/-win64\.msi$/-win32.msi/')" "$out/SerWedge-win32.msi"
version=$(python3 scripts/release_archive.py version "$out/SerWedge.exe")
newer=$(echo "$version" | awk -F. '{ printf "%d.%d.%d.%d", $1, $2, $3, $4 + 1 }')
stage="$out/newer-stage"
mkdir -p "$stage"
cp -R "$out/SerWedge.exe" "$out/SerWedge.txt" "$out/LICENSE" "$out/policies" "$stage/"
python3 scripts/msi_package.py "$stage" "$newer" win64 test "${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct)}" \
    "$out/SerWedge-newer-win64.msi" >/dev/null
rm -rf "$stage"
echo "shipped-program: $out/SerWedge.exe is the SerWedge.exe of $archive; $out/SerWedge-win64.msi its package, SerWedge-newer-win64.msi that of $newer"
