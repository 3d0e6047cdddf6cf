#!/bin/bash
# Runs a Windows program of the test suite under Wine.
#
#   run-wine-test.sh --prefix DIR [--serial COMn]... [--netdev NAME]... [--xkb-layout L]
#                    [--screen WxH] [--dpi N] -- program.exe [args]
#
# - a Wine slot: a private prefix DIR-N (created on first use), its own wine
#   server and its own Xvfb display, so that several tests run at once and
#   none sees another's windows, registry, files or devices. N is the CTest
#   resource slot of the run (resource "wine", tools/wine/resources.json),
#   or, run by hand, the first free one of SERWEDGE_WINE_SLOTS (4); a slot
#   holds one run at a time (a lock on DIR-N.lock);
# - WINEDEBUG=-all, the prefix's windows unmanaged (no window manager runs);
# - Xvfb on a free display when there is no DISPLAY, or always in a strict
#   run (SERWEDGE_STRICT_TESTS=1, set by scripts/test.sh); with
#   --xkb-layout, that display gets the X keyboard layout L (setxkbmap, e.g.
#   "de") before Wine starts, and keeps it (no server reset when the last
#   client leaves); the program finds L in the environment variable
#   SERWEDGE_XKB_LAYOUT. An existing display is never changed: its tests see
#   its own layout, and SERWEDGE_XKB_LAYOUT is not set;
# - with --screen WxH, the runner's own display is that large (1280x1024
#   otherwise), told in SERWEDGE_SCREEN (not set on an existing display);
# - with --dpi N, Windows' logical resolution (the "LogPixels" of the
#   user's desktop settings; 96 is 100 %, 120 is 125 %) is N for the run,
#   told in SERWEDGE_DPI; without it, 96. The prefix keeps the value, so it
#   is written only when it changes;
# - the pseudo-terminal fix (ptyfix.so) preloaded into every Wine process;
# - for each --serial COMn, a virtual serial device (vserial.py) behind the
#   link DIR-N/dev/comn, which the prefix maps to COMn (the mapping is written
#   once per prefix and port); the program finds the device's control port
#   in the environment variable SERWEDGE_VDEV_COMn;
# - for each --netdev NAME, a virtual serial device served by ser2net (a
#   serial device server) on two free TCP ports of 127.0.0.1, raw TCP and
#   RFC 2217, found in SERWEDGE_NET_NAME_RAW and SERWEDGE_NET_NAME_RFC2217;
#   its control port (which also stops and starts ser2net and tells the line
#   settings ser2net gave the line) in SERWEDGE_VDEV_NAME. Free ports are
#   taken at each run, so that runs in parallel slots never share one.
# In a strict run the test program fails when it skips a test
# (tools/testsupport/wine_test_main.cpp): the runner provides the display,
# the layouts and the devices, so a skip means that the harness broke.
set -euo pipefail

HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
WINE=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver
PREFIX=""
PORTS=()
NETDEVS=()
XKB_LAYOUT=""
SCREEN=""
DPI=96
while [ $# -gt 0 ]; do
    case "$1" in
        --prefix) PREFIX="$2"; shift 2 ;;
        --serial) PORTS+=("$2"); shift 2 ;;
        --netdev) NETDEVS+=("$2"); shift 2 ;;
        --xkb-layout) XKB_LAYOUT="$2"; shift 2 ;;
        --screen) SCREEN="$2"; shift 2 ;;
        --dpi) DPI="$2"; shift 2 ;;
        --) shift; break ;;
        *) echo "run-wine-test: unknown option $1" >&2; exit 2 ;;
    esac
done
[ -n "$PREFIX" ] && [ $# -ge 1 ] || { echo "usage: $0 --prefix DIR [--serial COMn]... -- program [args]" >&2; exit 2; }

BASE="$PREFIX"
mkdir -p "$(dirname "$BASE")"
BASE="$(cd "$(dirname "$BASE")" && pwd)/$(basename "$BASE")"

# The slot: the one CTest gave the run, or the first free one.
SLOTS="${SERWEDGE_WINE_SLOTS:-4}"
SLOT=""
if [ -n "${CTEST_RESOURCE_GROUP_COUNT:-}" ]; then
    for ((g = 0; g < CTEST_RESOURCE_GROUP_COUNT; g++)); do
        var="CTEST_RESOURCE_GROUP_${g}_WINE"
        if [ -n "${!var:-}" ]; then
            SLOT="$(sed -n 's/^id:\([^,]*\),.*/\1/p' <<<"${!var}")"
            break
        fi
    done
fi
if [ -n "$SLOT" ]; then
    exec 9>"$BASE-$SLOT.lock"
    flock 9
else
    for ((n = 0; n < SLOTS; n++)); do
        exec 9>"$BASE-$n.lock"
        if flock -n 9; then SLOT=$n; break; fi
        exec 9>&-
    done
    if [ -z "$SLOT" ]; then
        SLOT=$((RANDOM % SLOTS))
        exec 9>"$BASE-$SLOT.lock"
        flock 9
    fi
fi
PREFIX="$BASE-$SLOT"
DEVDIR="$PREFIX/dev"
mkdir -p "$PREFIX" "$DEVDIR"
export WINEPREFIX="$PREFIX"
export WINEARCH=win64
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe="

RUNDIR="$(mktemp -d "${TMPDIR:-/tmp}/serwedge-wine.XXXXXX")"
PIDS=()
cleanup() {
    "$WINESERVER" -k >/dev/null 2>&1 || true
    for p in "${PIDS[@]}"; do kill "$p" >/dev/null 2>&1 || true; done
    wait >/dev/null 2>&1 || true
    rm -rf "$RUNDIR"
    for port in "${PORTS[@]}"; do rm -f "$DEVDIR/${port,,}"; done
}
trap cleanup EXIT

# The pseudo-terminal fix, built for the host next to the prefixes (once,
# whichever slot comes first).
PTYFIX="$(dirname "$BASE")/ptyfix.so"
(
    flock 8
    if [ ! -f "$PTYFIX" ] || [ "$HERE/ptyfix.c" -nt "$PTYFIX" ]; then
        cc -shared -fPIC -O2 -Wall -o "$PTYFIX.tmp" "$HERE/ptyfix.c" -ldl
        mv "$PTYFIX.tmp" "$PTYFIX"
    fi
) 8>"$BASE.ptyfix.lock"

unset SERWEDGE_XKB_LAYOUT SERWEDGE_SCREEN
[[ "$DPI" =~ ^[0-9]+$ ]] || { echo "run-wine-test: --dpi wants a number" >&2; exit 2; }
[ -z "$SCREEN" ] || [[ "$SCREEN" =~ ^[0-9]+x[0-9]+$ ]] || { echo "run-wine-test: --screen wants WxH" >&2; exit 2; }
if [ "${SERWEDGE_STRICT_TESTS:-0}" = 1 ]; then
    unset DISPLAY
fi
if [ -z "${DISPLAY:-}" ]; then
    XVFB_OPTS=()
    [ -n "$XKB_LAYOUT" ] && XVFB_OPTS+=(-noreset)
    Xvfb -displayfd 7 -screen 0 "${SCREEN:-1280x1024}x24" -nolisten tcp "${XVFB_OPTS[@]}" 7>"$RUNDIR/displayfd" >/dev/null 2>&1 &
    PIDS+=($!)
    for _ in $(seq 100); do
        [ -s "$RUNDIR/displayfd" ] && break
        sleep 0.1
    done
    [ -s "$RUNDIR/displayfd" ] || { echo "run-wine-test: Xvfb did not start" >&2; exit 1; }
    export DISPLAY=":$(head -n1 "$RUNDIR/displayfd" | tr -d '[:space:]')"
    if [ -n "$SCREEN" ]; then export SERWEDGE_SCREEN="$SCREEN"; fi
    if [ -n "$XKB_LAYOUT" ]; then
        setxkbmap -display "$DISPLAY" "$XKB_LAYOUT" ||
            { echo "run-wine-test: cannot set the X keyboard layout $XKB_LAYOUT" >&2; exit 1; }
        export SERWEDGE_XKB_LAYOUT="$XKB_LAYOUT"
    fi
fi

# A server left by a run that was killed goes first.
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

# The logical resolution: written when the prefix holds another one (a
# prefix that never had one is at 96).
dpi_hex="$(printf 'dword:%08x' "$DPI")"
if grep -qs '^"LogPixels"=dword:' "$PREFIX/user.reg" || [ "$DPI" != 96 ]; then
    if ! grep -qs "^\"LogPixels\"=$dpi_hex" "$PREFIX/user.reg"; then
        "$WINE" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$DPI" /f >/dev/null 2>&1
        "$WINESERVER" -w
    fi
fi
export SERWEDGE_DPI="$DPI"

# COMn of the prefix stands for the link DIR-N/dev/comn, which exists only
# while a run has a virtual device there. The mount manager reads the
# mapping when Wine starts: a port mapped for the first time is written
# into the registry, and the server restarted, once per prefix.
unmapped=()
for port in "${PORTS[@]}"; do
    if ! grep -qsF "\"${port^^}\"=\"$DEVDIR/${port,,}\"" "$PREFIX/system.reg"; then
        unmapped+=("$port")
    fi
done
if [ ${#unmapped[@]} -gt 0 ]; then
    for port in "${unmapped[@]}"; do
        "$WINE" reg add 'HKLM\Software\Wine\Ports' /v "${port^^}" /d "$DEVDIR/${port,,}" /f >/dev/null 2>&1
    done
    "$WINESERVER" -w
fi

# The virtual devices, behind the mapped links.
for port in "${PORTS[@]}"; do
    n="${port,,}"
    rm -f "$DEVDIR/$n"
    python3 "$HERE/vserial.py" --link "$DEVDIR/$n" --port-file "$RUNDIR/$n.port" &
    PIDS+=($!)
done
for port in "${PORTS[@]}"; do
    n="${port,,}"
    for _ in $(seq 100); do [ -s "$RUNDIR/$n.port" ] && break; sleep 0.05; done
    [ -s "$RUNDIR/$n.port" ] || { echo "run-wine-test: virtual device for $port did not start" >&2; exit 1; }
    export "SERWEDGE_VDEV_${port^^}=$(cat "$RUNDIR/$n.port")"
done

# What the program does to the modem lines and the break (ptyfix.c).
export SERWEDGE_LINE_LOG="$RUNDIR/line.log"
# The network devices: a line behind ser2net each (never mapped to a port).
for dev in "${NETDEVS[@]}"; do
    n="${dev,,}"
    python3 "$HERE/vserial.py" --link "$RUNDIR/$n" --port-file "$RUNDIR/$n.port" \
        --ser2net --net-file "$RUNDIR/$n.net" --preload "$PTYFIX" &
    PIDS+=($!)
done
for dev in "${NETDEVS[@]}"; do
    n="${dev,,}"
    for _ in $(seq 200); do [ -s "$RUNDIR/$n.net" ] && [ -s "$RUNDIR/$n.port" ] && break; sleep 0.05; done
    [ -s "$RUNDIR/$n.net" ] || { echo "run-wine-test: ser2net for $dev did not start" >&2; exit 1; }
    read -r raw rfc2217 <"$RUNDIR/$n.net" || true
    export "SERWEDGE_VDEV_${dev^^}=$(cat "$RUNDIR/$n.port")"
    export "SERWEDGE_NET_${dev^^}_RAW=$raw" "SERWEDGE_NET_${dev^^}_RFC2217=$rfc2217"
done

start_server
set +e
LD_PRELOAD="$PTYFIX${LD_PRELOAD:+:$LD_PRELOAD}" "$WINE" "$@"
rc=$?
set -e
exit $rc
