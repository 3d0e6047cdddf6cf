#!/bin/sh
# Builds the product (the win32 preset) and writes the archive a Windows user
# downloads: dist/SerWedge-<version>-win32.zip, <version> being the file
# version of SerWedge.exe. It holds
#
#   SerWedge.exe   the product, stripped
#   SerWedge.txt   the user guide (docs/SerWedge.txt), with CR LF line ends
#   LICENSE        the licence, with CR LF line ends
#   SHA256SUMS     sha256sum lines of the three files above
#
# and is the same for the same program file: its entries carry the time of
# the last commit (SOURCE_DATE_EPOCH when set). The last line of the output
# is the archive's path. scripts/check-package.sh checks it.
set -eu
cd "$(dirname "$0")/.."

./scripts/install-deps.sh >/dev/null
cmake --preset win32 >/dev/null
cmake --build --preset win32 --target SerWedge

exe=build/win32/app/SerWedge.exe
[ -f "$exe" ] || { echo "package: $exe was not built" >&2; exit 1; }
version=$(python3 scripts/release_archive.py version "$exe")
case "$version" in
    *.*.*.*) ;;
    *) echo "package: no version in $exe" >&2; exit 1 ;;
esac

if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null || echo 315532800)
    export SOURCE_DATE_EPOCH
fi

stage=$(mktemp -d "${TMPDIR:-/tmp}/serwedge-package.XXXXXX")
trap 'rm -rf "$stage"' EXIT INT TERM

i686-w64-mingw32-strip --strip-all -o "$stage/SerWedge.exe" "$exe"
python3 scripts/release_archive.py crlf docs/SerWedge.txt "$stage/SerWedge.txt"
python3 scripts/release_archive.py crlf LICENSE "$stage/LICENSE"
(cd "$stage" && sha256sum SerWedge.exe SerWedge.txt LICENSE > SHA256SUMS)

mkdir -p dist
archive="dist/SerWedge-$version-win32.zip"
python3 scripts/release_archive.py zip "$archive" \
    "$stage/SerWedge.exe" "$stage/SerWedge.txt" "$stage/LICENSE" "$stage/SHA256SUMS"
echo "package: $(wc -c < "$stage/SerWedge.exe") bytes of program in" >&2
echo "$archive"
