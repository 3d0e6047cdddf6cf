#!/bin/bash
# Takes the README's screenshots of the main window (docs/main-window.png
# and docs/main-window-log.png) and of each page of the Options window
# (docs/options-window.png: Data, options-window-rules.png, options-window-typing.png,
# options-window-requests.png) under Xvfb, in a Wine virtual desktop so
# that Wine draws the window frame itself. The test command runs it (the
# CTest test docs_screenshots of the win64 tree), so they show the windows
# as they are.
#
#   tools/screenshot/take-screenshots.sh BUILD_DIR   (a win64 build tree)
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
BUILD="$(cd "${1:-$ROOT/build/win64}" && pwd)"
EXE="$BUILD/tools/screenshot/main_window_shot.exe"
[ -f "$EXE" ] || { echo "build main_window_shot first" >&2; exit 1; }
export WINEPREFIX="$BUILD/shot-wineprefix" WINEDEBUG=-all WINEARCH=win64
export WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe="
WINE=/usr/lib/wine/wine64
RUN="$(mktemp -d)"
trap 'kill $XVFB 2>/dev/null; /usr/lib/wine/wineserver -k 2>/dev/null; rm -rf "$RUN"' EXIT
Xvfb -displayfd 7 -screen 0 1024x768x24 -nolisten tcp 7>"$RUN/display" >/dev/null 2>&1 &
XVFB=$!
for _ in $(seq 100); do [ -s "$RUN/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$RUN/display" | tr -d '[:space:]')"
[ -f "$WINEPREFIX/system.reg" ] || { "$WINE" wineboot -i >/dev/null 2>&1 || true; /usr/lib/wine/wineserver -w; }

"$WINE" explorer /desktop=shot,1024x768 "$EXE" "Z:${RUN//\//\\}" >/dev/null 2>&1 &
mkdir -p "$ROOT/docs"
names=(main-window main-window-log options-window options-window-rules options-window-typing options-window-requests)
for n in 1 2 3 4 5 6; do
    for _ in $(seq 600); do [ -f "$RUN/shot$n" ] && break; sleep 0.1; done
    [ -f "$RUN/shot$n" ] || { echo "the window did not appear" >&2; exit 1; }
    sleep 0.5
    out="$ROOT/docs/${names[n - 1]}.png"
    import -window root "$RUN/full$n.png"
    # Crop to what is not the desktop's background colour.
    convert "$RUN/full$n.png" -crop 1024x740+0+0 +repage -fuzz 3% -trim +repage "$out"
    touch "$RUN/done$n"
    echo "wrote $out"
done
sleep 1
