#!/bin/sh
# The program's main job. Until SerWedge.exe exists this builds everything.
set -eu
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
for preset in native win64 win32; do
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset"
done
echo "run.sh: built the native, win64 and win32 trees"
