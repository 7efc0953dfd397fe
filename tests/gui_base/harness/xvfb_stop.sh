#!/bin/bash
# Stops the display and the window manager that xvfb_start.sh started.
state=$1
for started in wm.pid pid; do
  if [ -s "$state/$started" ]; then
    kill "$(cat "$state/$started")" 2>/dev/null || true
  fi
done
rm -f "$state/pid" "$state/wm.pid" "$state/display"
