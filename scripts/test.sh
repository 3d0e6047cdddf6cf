#!/bin/sh
# Checks that includes point down the layers, builds every tree and runs
# every test: the portable unit tests (native), the same as 32-bit programs
# under qemu-i386-static (native32) and built by clang with AddressSanitizer
# and UndefinedBehaviorSanitizer (native-asan), both products
# (win64-product, win32; their build presets build the program only), the
# check that the products import only system DLLs, the check of
# the product's sources for calling convention casts (i686) and 64-to-32-bit
# truncation (x86_64) that GCC lets through (clang, scripts/check-casts.py),
# the release archives and Windows Installer packages (scripts/package.sh)
# with the check of their content and the proof that the check refuses a
# wrong time stamp and another commit's package, the Windows tests
# under Wine (win64; the tests of the program start the SerWedge.exe of the
# win64 archive), a short run of each fuzz target (clang, ASan + UBSan), and
# serwedge, the native Linux program, with the tests of its Linux parts
# (linux; ptys and Xvfb) and its Debian package (scripts/package-deb.sh,
# checked by scripts/check-deb.sh, whose own proof is test-check-deb.sh). The cast check, the sanitizer build, the fuzz
# targets and the linux tree are built and run while the Windows tests run.
# Installs what it needs first.
#
# The run is strict (SERWEDGE_STRICT_TESTS=1): the Wine runner provides the
# X displays, keyboard layouts and virtual serial devices, so a Windows test
# that skips for want of one fails. The native tests run as many at once as
# there are cores; the Windows tests four at once, each in a Wine slot of its
# own (tools/wine/run-wine-test.sh), as they mostly wait.
set -eu
cd "$(dirname "$0")/.."
export SERWEDGE_STRICT_TESTS=1
jobs=$(nproc)
# Where the time goes: each step's end is told with the seconds since start.
started=$(date +%s)
step() { echo "test.sh: $1 done at $(($(date +%s) - started)) s"; }

./scripts/install-deps.sh
step "installing"
./scripts/check-layers.sh

build_tree() {
    cmake --preset "$1" >/dev/null
    cmake --build --preset "$1"
    step "building $1"
}
for preset in native native32 win64; do build_tree "$preset"; done
# The linux tree is small (the portable libraries and the Linux adapters):
# one core builds it, from here on, beside the two products, whose
# optimisation across sources at the link leaves a core idle, and then
# beside the Windows tests; its tests wait for ptys and an X server mostly.
linux_log=$(mktemp "${TMPDIR:-/tmp}/serwedge-linux.XXXXXX")
(
    cmake --preset linux >/dev/null &&
        cmake --build --preset linux -j1 &&
        step "building linux" &&
        ctest --preset linux -j "$jobs" &&
        step "linux tests" &&
        ./scripts/package-deb.sh >/dev/null &&
        ./scripts/check-deb.sh &&
        ./scripts/test-check-deb.sh &&
        step "Debian package"
) >"$linux_log" 2>&1 &
linux_pid=$!
trap 'kill "$linux_pid" 2>/dev/null || true; rm -f "$linux_log"' EXIT INT TERM
for preset in win64-product win32; do build_tree "$preset"; done

ctest --preset native -j "$jobs"
step "native tests"
ctest --preset native32 -j "$jobs"
step "native32 tests"
./scripts/check-imports.sh build/win32
./scripts/check-imports.sh build/win64-product
# Packages both products and unpacks the win64 archive for the Windows tests
# now, while nothing runs beside it (seconds; a minute once the builds
# beside the Windows tests have started, and every test that starts the
# program would wait for it): CTest's own run of it is left out below.
./scripts/shipped-program.sh build/win64/shipped
./scripts/check-package.sh
./scripts/test-check-package.sh
step "checks and packages"
# The Windows tests mostly wait for timers, devices and windows: the cast
# check, the portable unit tests under the sanitizers and the fuzz targets
# are built and run beside them, and their output follows the Windows tests'
# own. The sanitizer build is the larger, so it takes both cores; the fuzz
# build one (the cores are a little overcommitted while the Windows tests
# run, and none is idle once they have ended). The fuzz runs are limited by
# time, and run side by side: one after the other they made the tail of the
# run, after the Windows tests.
casts_log=$(mktemp "${TMPDIR:-/tmp}/serwedge-casts.XXXXXX")
asan_log=$(mktemp "${TMPDIR:-/tmp}/serwedge-asan.XXXXXX")
fuzz_log=$(mktemp "${TMPDIR:-/tmp}/serwedge-fuzz.XXXXXX")
(
    ./scripts/check-casts.py && step "cast check"
) >"$casts_log" 2>&1 &
casts_pid=$!
(
    cmake --preset native-asan >/dev/null &&
        cmake --build --preset native-asan -j "$jobs" &&
        step "building native-asan" &&
        ctest --preset native-asan -j "$jobs" &&
        step "native-asan tests"
) >"$asan_log" 2>&1 &
asan_pid=$!
(
    cmake --preset fuzz >/dev/null &&
        cmake --build --preset fuzz -j1 &&
        step "building fuzz" &&
        ctest --preset fuzz -j "$jobs" &&
        step "fuzz runs"
) >"$fuzz_log" 2>&1 &
fuzz_pid=$!
trap 'kill "$casts_pid" "$asan_pid" "$fuzz_pid" "$linux_pid" 2>/dev/null || true; rm -f "$casts_log" "$asan_log" "$fuzz_log" "$linux_log"' EXIT INT TERM

windows_rc=0
ctest --preset win64 -E '^shipped_program$' -FS '^shipped_program$' || windows_rc=$?
step "Windows tests"
casts_rc=0
wait "$casts_pid" || casts_rc=$?
asan_rc=0
wait "$asan_pid" || asan_rc=$?
fuzz_rc=0
wait "$fuzz_pid" || fuzz_rc=$?
linux_rc=0
wait "$linux_pid" || linux_rc=$?
echo "test.sh: the cast check of the product's sources (beside the Windows tests):"
cat "$casts_log"
echo "test.sh: the portable unit tests with AddressSanitizer and UndefinedBehaviorSanitizer (built and run beside the Windows tests):"
cat "$asan_log"
echo "test.sh: the fuzz targets (built and run beside the Windows tests):"
cat "$fuzz_log"
echo "test.sh: serwedge, the Linux program, and the tests of its Linux parts (built and run beside the Windows tests):"
cat "$linux_log"
[ "$windows_rc" -eq 0 ] || { echo "test.sh: Windows tests failed" >&2; exit "$windows_rc"; }
[ "$casts_rc" -eq 0 ] || { echo "test.sh: cast check failed" >&2; exit "$casts_rc"; }
[ "$asan_rc" -eq 0 ] || { echo "test.sh: sanitizer run failed" >&2; exit "$asan_rc"; }
[ "$fuzz_rc" -eq 0 ] || { echo "test.sh: fuzz targets failed" >&2; exit "$fuzz_rc"; }
[ "$linux_rc" -eq 0 ] || { echo "test.sh: Linux program tests failed" >&2; exit "$linux_rc"; }
echo "test.sh: all tests passed"
