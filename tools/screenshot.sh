#!/bin/bash
# Takes a screenshot of an X display (the Xvfb that runs Wine) into a PNG.
#
#   screenshot.sh [-d DISPLAY] [-w TITLE] [-t SECONDS] OUT.png
#
#   -d DISPLAY  the display to capture (default: $DISPLAY)
#   -w TITLE    crop to the first mapped window whose name contains TITLE
#               (Wine names its X windows after the Win32 window caption).
#               Without a window manager (plain Xvfb) Wine's X window, and
#               so the crop, holds the client area only; with one, the crop
#               is what the window manager framed
#   -t SECONDS  wait this long for the window to appear (default 10)
#
# Needs ImageMagick (import) and x11-utils (xwininfo); scripts/install-deps.sh
# installs both. Exit status 0 with the file written, 1 when the window was
# not found or the capture failed, 2 for bad usage.
set -euo pipefail

usage() { sed -n '2,15p' "$0" >&2; exit 2; }

TITLE=""
WAIT=10
while getopts "d:w:t:h" opt; do
    case "$opt" in
        d) export DISPLAY="$OPTARG" ;;
        w) TITLE="$OPTARG" ;;
        t) WAIT="$OPTARG" ;;
        *) usage ;;
    esac
done
shift $((OPTIND - 1))
[ $# -eq 1 ] || usage
OUT="$1"
[ -n "${DISPLAY:-}" ] || { echo "screenshot: no display (use -d or set DISPLAY)" >&2; exit 2; }
command -v import >/dev/null || { echo "screenshot: ImageMagick's import is missing" >&2; exit 1; }

if [ -z "$TITLE" ]; then
    import -display "$DISPLAY" -window root "$OUT"
    exit 0
fi
command -v xwininfo >/dev/null || { echo "screenshot: xwininfo (x11-utils) is missing" >&2; exit 1; }

# Finds the id of the first viewable window whose name contains TITLE.
find_window() {
    local id
    # Lines of the tree look like:   0x600004 "Caption": ("wine" "Wine")  283x380+656+209  +656+209
    while read -r id; do
        if xwininfo -display "$DISPLAY" -id "$id" 2>/dev/null | grep -q "Map State: IsViewable"; then
            echo "$id"
            return 0
        fi
    done < <(xwininfo -display "$DISPLAY" -root -tree 2>/dev/null |
             awk -v t="$TITLE" 'index($0, "\"") { s = $0; sub(/^[ \t]*/, "", s); split(s, f, " ");
                                 n = s; sub(/^[^"]*"/, "", n); sub(/".*$/, "", n);
                                 if (index(n, t)) print f[1] }')
    return 1
}

id=""
deadline=$((SECONDS + WAIT))
while :; do
    if id="$(find_window)"; then break; fi
    if [ "$SECONDS" -ge "$deadline" ]; then
        echo "screenshot: no viewable window named like \"$TITLE\" on $DISPLAY" >&2
        exit 1
    fi
    sleep 0.2
done

info="$(xwininfo -display "$DISPLAY" -id "$id")"
x="$(awk '/Absolute upper-left X:/ { print $4 }' <<<"$info")"
y="$(awk '/Absolute upper-left Y:/ { print $4 }' <<<"$info")"
w="$(awk '/Width:/ { print $2 }' <<<"$info")"
h="$(awk '/Height:/ { print $2 }' <<<"$info")"
# The window may reach past the screen's edge; keep the visible part.
if [ "$x" -lt 0 ]; then w=$((w + x)); x=0; fi
if [ "$y" -lt 0 ]; then h=$((h + y)); y=0; fi
import -display "$DISPLAY" -window root -crop "${w}x${h}+${x}+${y}" +repage "$OUT"
