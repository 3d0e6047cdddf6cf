#!/bin/sh
# Checks that includes point down the layers, builds every tree and runs
# every test: the portable unit tests (native),
# the Windows tests under Wine (win64), a short run of each fuzz target
# (clang, ASan + UBSan), the check that the product (win32) imports only
# system DLLs, and the release archive (scripts/package.sh) with the check of
# its content. Installs what it needs first.
set -eu
cd "$(dirname "$0")/.."

./scripts/install-deps.sh
./scripts/check-layers.sh

for preset in native win64 win32 fuzz; do
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset"
done

ctest --preset native
ctest --preset win64
ctest --preset fuzz
./scripts/check-imports.sh build/win32
./scripts/package.sh
./scripts/check-package.sh
echo "test.sh: all tests passed"
