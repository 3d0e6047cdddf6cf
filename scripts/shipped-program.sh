#!/bin/sh
# The program that the Windows tests start: packages the products from the
# sources as they are (scripts/package.sh; quick when both product trees are
# up to date) and unpacks the win64 archive into DIR, so that the tests run
# the very SerWedge.exe a user downloads, beside the archive's SHA256SUMS.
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
if ! ./scripts/package.sh >"$log" 2>&1; then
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
echo "shipped-program: $out/SerWedge.exe is the SerWedge.exe of $archive"
