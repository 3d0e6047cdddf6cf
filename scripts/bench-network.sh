#!/bin/sh
# The network benchmark: the latency from a code written at the device's
# line until the receiver holds it with its Enter, SerWedge.exe (the one of
# the win64 archive) reading COM1 against the same program reading the same
# kind of line through ser2net over raw TCP, taking turns in one Wine run.
#
#   ./scripts/bench-network.sh [turns] [codes per turn]     (4 and 24)
#
# Prints per turn and in sum the median and 99th percentile of each, and the
# ratio network/COM of the medians (target: at most 1.10).
set -eu
cd "$(dirname "$0")/.."
cmake --preset win64 >/dev/null
cmake --build --preset win64 --target serwedge_network_bench
./scripts/shipped-program.sh build/win64/shipped
exec tools/wine/run-wine-test.sh --prefix build/win64/wineprefix --serial COM1 --netdev NET1 \
    -- build/win64/tools/bench/serwedge_network_bench.exe "$@"
