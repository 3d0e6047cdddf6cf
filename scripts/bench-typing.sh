#!/bin/sh
# The typing benchmark: SerWedge.exe (the one of the win64 archive, built
# and unpacked first by scripts/shipped-program.sh) against a minimal
# reference wedge that types with keybd_event, taking turns in one Wine run
# on the virtual serial device, typing into the receiver program.
#
#   ./scripts/bench-typing.sh [turns] [codes per turn]     (5 and 24)
#
# Prints per turn and in sum: the latency from writing a 13-digit code with
# CR LF until the receiver holds it with its Enter (median, 99th
# percentile), the characters per second of a burst of 200 codes, whether
# the text arrived intact, and the ratios SerWedge/reference (targets:
# latency median at most 1.10, rate at least 1.00).
set -eu
cd "$(dirname "$0")/.."
cmake --preset win64 >/dev/null
cmake --build --preset win64 --target serwedge_typing_bench
./scripts/shipped-program.sh build/win64/shipped
exec tools/wine/run-wine-test.sh --prefix build/win64/wineprefix --serial COM1 \
    -- build/win64/tools/bench/serwedge_typing_bench.exe "$@"
