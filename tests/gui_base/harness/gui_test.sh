#!/bin/bash
# Runs one GUI test program on the shared virtual display, with a fresh
# temporary home folder, the C.UTF-8 locale and no accessibility bus.  With
# QZ_SCREEN set, on that screen of the display (1: 1024x768, 2: 800x600; see
# xvfb_start.sh) instead of the first (1280x1024).
# pixman reports its errors on standard error only (not through GLib's log,
# which the harness reads in the program): a report of it fails the program,
# naming the test that was running.
# Usage: gui_test.sh <state dir> <suppressions file> <program> [arguments]
set -uo pipefail
state=$1 suppressions=$2
shift 2
if [ ! -s "$state/display" ]; then
  echo "no virtual display (the Xvfb fixture did not run)" >&2
  exit 1
fi
export DISPLAY
DISPLAY=$(cat "$state/display")${QZ_SCREEN:+.$QZ_SCREEN}
home=$(mktemp -d "${TMPDIR:-/tmp}/qzgui-home.XXXXXX")
trap 'rm -rf "$home"' EXIT
export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_CACHE_HOME=$home/.cache \
       XDG_DATA_HOME=$home/.local/share XDG_RUNTIME_DIR=$home/run
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
export LANG=C.UTF-8 LC_ALL=C.UTF-8 NO_AT_BRIDGE=1 GTK_A11Y=none GSETTINGS_BACKEND=memory
# A test may add suppressions for what only it meets (QZ_LSAN_EXTRA, a file).
if [ -n "${QZ_LSAN_EXTRA:-}" ]; then
  cat "$suppressions" "$QZ_LSAN_EXTRA" > "$home/lsan.supp" || exit 1
  suppressions=$home/lsan.supp
fi
export LSAN_OPTIONS="suppressions=$suppressions${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
export QZ_ARTIFACTS=${QZ_ARTIFACTS:-}
"$@" 2>&1 | awk -v found="$home/pixman" '
  { print; fflush() }
  $1 == "[" && $2 == "RUN" { test = $4 }
  /^In pixman_[A-Za-z0-9_]*: / { print $0 " (during " (test == "" ? "start-up" : test) ")" >> found }'
status=${PIPESTATUS[0]}
if [ -s "$home/pixman" ]; then
  echo "pixman reported errors:" >&2
  cat "$home/pixman" >&2
  [ "$status" -eq 0 ] && status=1
fi
exit "$status"
