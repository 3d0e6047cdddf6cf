#!/bin/bash
# The program's main job: SerWedge.exe running under Wine, typing what a
# serial device sends into a window.
#
#   ./scripts/run.sh                 a virtual device sends sample scanner codes
#   ./scripts/run.sh /dev/ttyUSB0    a real serial device, mapped to COM1
#
# Builds the program first. Uses Xvfb when there is no display. The typing
# goes into Wine's notepad; the program's log lines are shown here as they
# are written. Ctrl+C ends everything. What runs is the 64-bit product
# (build/win64-product), the program of the win64 download; the
# 32-bit one (build/win32) is built too, but 32-bit programs cannot run on
# this machine.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT="$(pwd)"
DEVICE="${1:-}"

./scripts/install-deps.sh >/dev/null
for preset in win64-product win32; do
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" --target SerWedge
done

WINE=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver
export WINEPREFIX="$ROOT/build/demo/wineprefix"
export WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe="
mkdir -p "$WINEPREFIX"
RUNDIR="$(mktemp -d "${TMPDIR:-/tmp}/serwedge-demo.XXXXXX")"
PIDS=()
cleanup() {
    trap - EXIT INT TERM
    "$WINESERVER" -k >/dev/null 2>&1 || true
    for p in "${PIDS[@]}"; do kill "$p" >/dev/null 2>&1 || true; done
    rm -rf "$RUNDIR"
}
trap cleanup EXIT INT TERM

if [ -z "${DISPLAY:-}" ]; then
    Xvfb -displayfd 7 -screen 0 1280x1024x24 -nolisten tcp 7>"$RUNDIR/displayfd" >/dev/null 2>&1 &
    PIDS+=($!)
    for _ in $(seq 100); do [ -s "$RUNDIR/displayfd" ] && break; sleep 0.1; done
    export DISPLAY=":$(head -n1 "$RUNDIR/displayfd" | tr -d '[:space:]')"
    echo "run.sh: no display, using Xvfb on $DISPLAY"
fi

PTYFIX="$ROOT/build/demo/ptyfix.so"
cc -shared -fPIC -O2 -o "$PTYFIX" tools/wine/ptyfix.c -ldl

"$WINESERVER" -k >/dev/null 2>&1 || true
[ -f "$WINEPREFIX/system.reg" ] || { "$WINE" wineboot -i >/dev/null 2>&1 || true; "$WINESERVER" -w; }

if [ -n "$DEVICE" ]; then
    [ -e "$DEVICE" ] || { echo "run.sh: no such device: $DEVICE" >&2; exit 1; }
    LINK="$(readlink -f "$DEVICE")"
    echo "run.sh: COM1 is $DEVICE"
else
    LINK="$RUNDIR/com1"
    python3 tools/wine/vserial.py --link "$LINK" --port-file "$RUNDIR/com1.port" --demo 3 &
    PIDS+=($!)
    for _ in $(seq 100); do [ -s "$RUNDIR/com1.port" ] && break; sleep 0.05; done
    echo "run.sh: COM1 is a virtual device sending a sample code every 3 s"
fi
"$WINE" reg add 'HKLM\Software\Wine\Ports' /v COM1 /d "$LINK" /f >/dev/null 2>&1
# End marker CR LF and end key {enter}, as a user would save them.
"$WINE" reg add 'HKCU\Software\Tevrin\SerWedge' /v EOP_In /d 0D0A /f >/dev/null 2>&1
"$WINE" reg add 'HKCU\Software\Tevrin\SerWedge' /v EOP_Out /d '{enter}' /f >/dev/null 2>&1
"$WINESERVER" -w

export LD_PRELOAD="$PTYFIX"
TEMPDIR="$("$WINE" cmd /c echo %TEMP% 2>/dev/null | tr -d '\r')"
LOG="$("$WINE" winepath -u "$TEMPDIR\\SerWedge.log" 2>/dev/null)"
"$WINE" notepad >/dev/null 2>&1 &
PIDS+=($!)
sleep 2
"$WINE" "$ROOT/build/win64-product/app/SerWedge.exe" >/dev/null 2>&1 &
SW=$!
PIDS+=($SW)
echo "run.sh: SerWedge.exe started; its log ($LOG):"
for _ in $(seq 100); do [ -f "$LOG" ] && break; sleep 0.1; done
# The log puts its line break before each line, and each line is written
# whole: show every piece as it comes, as whole lines.
tail -n +1 -F "$LOG" 2>/dev/null | python3 -u -c '
import sys
for chunk in iter(lambda: sys.stdin.buffer.read1(4096), b""):
    text = chunk.replace(b"\r\n", b"\n").strip(b"\n")
    if text:
        sys.stdout.buffer.write(b"log: " + text.replace(b"\n", b"\nlog: ") + b"\n")
        sys.stdout.flush()
' &
PIDS+=($!)
wait "$SW" || true
