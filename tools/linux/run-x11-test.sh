#!/bin/sh
# Runs a test program on an X server of its own: Xvfb on a display it
# picks itself (so that runs go side by side), the US layout set, DISPLAY
# given to the program; the server ends with the program.
#   run-x11-test.sh PROGRAM [ARGS...]
set -eu
fifo_dir=$(mktemp -d "${TMPDIR:-/tmp}/serwedge-xvfb.XXXXXX")
mkfifo "$fifo_dir/displayfd"
Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp -noreset 3>"$fifo_dir/displayfd" 2>"$fifo_dir/xvfb.log" &
xvfb_pid=$!
trap 'kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; rm -rf "$fifo_dir"' EXIT INT TERM
# The server writes its display number once it accepts connections.
read -r display <"$fifo_dir/displayfd" || { cat "$fifo_dir/xvfb.log" >&2; exit 1; }
export DISPLAY=":$display"
setxkbmap -display "$DISPLAY" -layout us
"$@"
