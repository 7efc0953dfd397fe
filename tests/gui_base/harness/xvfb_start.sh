#!/bin/bash
# Starts the one virtual display that the GUI tests of a run share and
# records its number in <state dir>/display and its process id in
# <state dir>/pid.  The server picks a free display number itself
# (-displayfd), so parallel runs on one machine do not collide.
# Usage: xvfb_start.sh <state dir> [wm] [WIDTHxHEIGHT]
# With "wm" a window manager (openbox) runs on the display as users have one
# (process id in <state dir>/wm.pid): it makes the toolkit wait for frame
# sizes and lay a program's first window out at two pixels by one.  The
# shared display runs bare (windows shown before the manager sizes them get
# transient layouts that many tests' windows are not made for); the tests of
# what only a window manager shows start a display of their own with it.
# The first screen is 1280x1024 unless a size is given (a test of how the
# program fits on smaller screens, on a display of that one screen).
set -euo pipefail
state=$1
manager=${2:-}
screen=${3:-1280x1024}
if ! [[ $screen =~ ^[0-9]+x[0-9]+$ ]]; then
  echo "bad screen size: $screen" >&2
  exit 1
fi
mkdir -p "$state"
for old in wm.pid pid; do
  if [ -s "$state/$old" ] && kill -0 "$(cat "$state/$old")" 2>/dev/null; then
    kill "$(cat "$state/$old")" 2>/dev/null || true
  fi
done
rm -f "$state/display" "$state/pid" "$state/wm.pid" "$state/fifo"
mkfifo "$state/fifo"
# The server keeps no descriptor of this script's output open, so CTest does
# not wait for it.
# Without a size given, screens 1 and 2 are as small as users' screens get
# (1024x768, 800x600): a program run with DISPLAY=:<number>.<screen>
# (QZ_SCREEN, see gui_test.sh) lays its windows out on one of them.
if [ -n "${3:-}" ]; then
  screens=(-screen 0 "${screen}x24")
else
  screens=(-screen 0 1280x1024x24 -screen 1 1024x768x24 -screen 2 800x600x24)
fi
setsid Xvfb -displayfd 3 "${screens[@]}" -nolisten tcp -noreset \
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
if [ "$manager" = wm ]; then
  if ! command -v openbox >/dev/null 2>&1; then
    echo "openbox is not installed (make deps installs it)" >&2
    exit 1
  fi
  # No session manager and the system's configuration, not the user's; the
  # manager is up once it has set the _NET_SUPPORTING_WM_CHECK property.
  config=()
  [ -r /etc/xdg/openbox/rc.xml ] && config=(--config-file /etc/xdg/openbox/rc.xml)
  DISPLAY=":$number" setsid openbox --sm-disable "${config[@]}" \
    </dev/null >"$state/openbox.log" 2>&1 &
  echo $! >"$state/wm.pid"
  for _ in $(seq 100); do
    if DISPLAY=":$number" xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; then
      echo "openbox on :$number (pid $(cat "$state/wm.pid"))"
      exit 0
    fi
    sleep 0.1
  done
  echo "openbox did not start:" >&2
  cat "$state/openbox.log" >&2
  exit 1
fi
