#!/bin/bash
# Runs a Windows program of the test suite under Wine.
#
#   run-wine-test.sh --prefix DIR [--serial COMn]... [--xkb-layout L] -- program.exe [args]
#
# - a private Wine prefix (created on first use), WINEDEBUG=-all, its
#   windows unmanaged (no window manager runs);
# - Xvfb on a free display when there is no DISPLAY; with --xkb-layout, that
#   display gets the X keyboard layout L (setxkbmap, e.g. "de") before Wine
#   starts, and keeps it (no server reset when the last client leaves); the
#   program finds L in the environment variable SERWEDGE_XKB_LAYOUT. An
#   existing display is never changed: its tests see its own layout, and
#   SERWEDGE_XKB_LAYOUT is not set;
# - the pseudo-terminal fix (ptyfix.so) preloaded into every Wine process;
# - for each --serial COMn, a virtual serial device (vserial.py) whose slave
#   side the prefix maps to COMn; the program finds the device's control port
#   in the environment variable SERWEDGE_VDEV_COMn.
# Runs that share a prefix are serialized with a lock on the prefix.
set -euo pipefail

HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
WINE=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver
PREFIX=""
PORTS=()
XKB_LAYOUT=""
while [ $# -gt 0 ]; do
    case "$1" in
        --prefix) PREFIX="$2"; shift 2 ;;
        --serial) PORTS+=("$2"); shift 2 ;;
        --xkb-layout) XKB_LAYOUT="$2"; shift 2 ;;
        --) shift; break ;;
        *) echo "run-wine-test: unknown option $1" >&2; exit 2 ;;
    esac
done
[ -n "$PREFIX" ] && [ $# -ge 1 ] || { echo "usage: $0 --prefix DIR [--serial COMn]... -- program [args]" >&2; exit 2; }

mkdir -p "$PREFIX"
PREFIX="$(cd "$PREFIX" && pwd)"
export WINEPREFIX="$PREFIX"
export WINEARCH=win64
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe="

# One run at a time per prefix.
exec 9>"$PREFIX.lock"
flock 9

RUNDIR="$(mktemp -d "${TMPDIR:-/tmp}/serwedge-wine.XXXXXX")"
PIDS=()
cleanup() {
    "$WINESERVER" -k >/dev/null 2>&1 || true
    for p in "${PIDS[@]}"; do kill "$p" >/dev/null 2>&1 || true; done
    wait >/dev/null 2>&1 || true
    rm -rf "$RUNDIR"
}
trap cleanup EXIT

# The pseudo-terminal fix, built for the host next to the prefix.
PTYFIX="$PREFIX/../ptyfix.so"
if [ ! -f "$PTYFIX" ] || [ "$HERE/ptyfix.c" -nt "$PTYFIX" ]; then
    cc -shared -fPIC -O2 -Wall -o "$PTYFIX.tmp" "$HERE/ptyfix.c" -ldl
    mv "$PTYFIX.tmp" "$PTYFIX"
fi
PTYFIX="$(cd "$(dirname "$PTYFIX")" && pwd)/ptyfix.so"

unset SERWEDGE_XKB_LAYOUT
if [ -z "${DISPLAY:-}" ]; then
    XVFB_OPTS=()
    [ -n "$XKB_LAYOUT" ] && XVFB_OPTS+=(-noreset)
    Xvfb -displayfd 7 -screen 0 1280x1024x24 -nolisten tcp "${XVFB_OPTS[@]}" 7>"$RUNDIR/displayfd" >/dev/null 2>&1 &
    PIDS+=($!)
    for _ in $(seq 100); do
        [ -s "$RUNDIR/displayfd" ] && break
        sleep 0.1
    done
    export DISPLAY=":$(head -n1 "$RUNDIR/displayfd" | tr -d '[:space:]')"
    if [ -n "$XKB_LAYOUT" ]; then
        setxkbmap -display "$DISPLAY" "$XKB_LAYOUT" ||
            { echo "run-wine-test: cannot set the X keyboard layout $XKB_LAYOUT" >&2; exit 1; }
        export SERWEDGE_XKB_LAYOUT="$XKB_LAYOUT"
    fi
fi

"$WINESERVER" -k >/dev/null 2>&1 || true
"$WINESERVER" -w >/dev/null 2>&1 || true
# The server's own diagnostics (it dumps its object table when a device
# hangs up) go to a file, not into the test's output.
start_server() { "$WINESERVER" -p5 2>>"$RUNDIR/wineserver.log" >/dev/null; }
if [ ! -f "$PREFIX/system.reg" ]; then
    "$WINE" wineboot -i >/dev/null 2>&1 || true
    "$WINESERVER" -w
fi
# No window manager runs on the test display: Wine's windows are left
# unmanaged, as a managed window waits two seconds for a window manager each
# time it is hidden.
if ! grep -qs '^"Managed"="N"' "$PREFIX/user.reg"; then
    "$WINE" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
    "$WINESERVER" -w
fi

# Map the virtual devices. The mount manager reads the mapping when Wine
# starts, so the server is restarted after the registry change.
if [ ${#PORTS[@]} -gt 0 ]; then
    for port in "${PORTS[@]}"; do
        n="${port,,}"
        python3 "$HERE/vserial.py" --link "$RUNDIR/$n" --port-file "$RUNDIR/$n.port" &
        PIDS+=($!)
        for _ in $(seq 100); do [ -s "$RUNDIR/$n.port" ] && break; sleep 0.05; done
        [ -s "$RUNDIR/$n.port" ] || { echo "run-wine-test: virtual device for $port did not start" >&2; exit 1; }
        export "SERWEDGE_VDEV_${port^^}=$(cat "$RUNDIR/$n.port")"
        "$WINE" reg add 'HKLM\Software\Wine\Ports' /v "${port^^}" /d "$RUNDIR/$n" /f >/dev/null 2>&1
    done
    "$WINESERVER" -w
fi

start_server
set +e
LD_PRELOAD="$PTYFIX${LD_PRELOAD:+:$LD_PRELOAD}" "$WINE" "$@"
rc=$?
set -e

if [ ${#PORTS[@]} -gt 0 ]; then
    for port in "${PORTS[@]}"; do
        "$WINE" reg delete 'HKLM\Software\Wine\Ports' /v "${port^^}" /f >/dev/null 2>&1 || true
    done
fi
exit $rc
