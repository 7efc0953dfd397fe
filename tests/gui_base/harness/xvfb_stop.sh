#!/bin/bash
# Stops the display that xvfb_start.sh started.
state=$1
if [ -s "$state/pid" ]; then
  kill "$(cat "$state/pid")" 2>/dev/null || true
fi
rm -f "$state/pid" "$state/display"
