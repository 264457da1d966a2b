#!/usr/bin/env bash
# The one place a Windows program is started under Wine, once:
#   wine_run.sh PROGRAM ARGS...            a built program (or cmd.exe), for
#       CTest at test discovery and for every test (the toolchain's
#       CMAKE_CROSSCOMPILING_EMULATOR), for the end-to-end tests and for the
#       download's test
#   wine_run.sh --console PROGRAM ARGS...  the same on this terminal (a tmux
#       pane's), for the tests of the live screen
# WINEPREFIX names the prefix and WINEARCH its kind (win64 or win32). The
# output reaches the caller through files, not the caller's pipes: a Wine
# process that the program's start brings up (the desktop, a service)
# outlives it and would hold those pipes open until the caller's limit. Past
# WINE_RUN_LIMIT seconds (110, below CTest's 120) the run is ended and what
# it wrote so far is shown.
set -u
console=""
if [ "${1:-}" = "--console" ]; then
  console=1
  shift
fi
# A 64-bit prefix's programs go to Wine's 64-bit loader itself: once 32-bit
# Wine is installed, "wine" takes the 32-bit loader, which starts a 64-bit
# program through a 32-bit start.exe and its ShellExecuteEx. That start.exe
# shares the console, gets a Ctrl-C as well and now and then crashes as it
# ends, or fails to start the program at all.
loader=wine
if [ "${WINEARCH:-}" = win64 ] && [ -x /usr/lib/wine/wine64 ]; then loader=/usr/lib/wine/wine64; fi
export WINEDEBUG="${WINEDEBUG:--all}"
[ -z "$console" ] || exec "$loader" "$@"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
timeout -k 5 "${WINE_RUN_LIMIT:-110}" "$loader" "$@" > "$work/out" 2> "$work/err"
status=$?
cat "$work/out"
cat "$work/err" >&2
[ "$status" != 124 ] || echo "wine_run: $1 ended after ${WINE_RUN_LIMIT:-110} s" >&2
exit "$status"
