#!/bin/bash
# Starts the one virtual display that the GUI tests of a run share and
# records its number in <state dir>/display and its process id in
# <state dir>/pid.  The server picks a free display number itself
# (-displayfd), so parallel runs on one machine do not collide.
set -euo pipefail
state=$1
mkdir -p "$state"
if [ -s "$state/pid" ] && kill -0 "$(cat "$state/pid")" 2>/dev/null; then
  kill "$(cat "$state/pid")" 2>/dev/null || true
fi
rm -f "$state/display" "$state/pid" "$state/fifo"
mkfifo "$state/fifo"
# The server keeps no descriptor of this script's output open, so CTest does
# not wait for it.
setsid Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset \
  3>"$state/fifo" </dev/null >"$state/xvfb.log" 2>&1 &
echo $! >"$state/pid"
if ! read -r -t 30 number <"$state/fifo"; then
  echo "Xvfb did not start:" >&2
  cat "$state/xvfb.log" >&2
  exit 1
fi
rm -f "$state/fifo"
echo ":$number" >"$state/display"
echo "Xvfb on :$number (pid $(cat "$state/pid"))"
