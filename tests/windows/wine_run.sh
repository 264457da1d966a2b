#!/usr/bin/env bash
# Runs a built Windows program under Wine for CTest, at test discovery and for
# every test (the toolchain's CMAKE_CROSSCOMPILING_EMULATOR): wine_run.sh
# PROGRAM ARGS... Its output reaches CTest through files, not CTest's pipes: a
# Wine process that the program's start brings up (the desktop, a service)
# outlives it and would hold those pipes open until the test's timeout. When
# Wine itself fails to start the program (its start.exe's "ShellExecuteEx
# failed": the program never ran), it is started once more, and that is said
# on standard error. Past WINE_RUN_LIMIT seconds (110, below CTest's 120) the
# run is ended and what it wrote so far is shown.
set -u
# A 64-bit prefix's programs go to Wine's 64-bit loader itself: once 32-bit
# Wine is installed, "wine" takes the 32-bit loader, which starts a 64-bit
# program through a 32-bit start.exe and its ShellExecuteEx.
loader=wine
if [ "${WINEARCH:-}" = win64 ] && [ -x /usr/lib/wine/wine64 ]; then loader=/usr/lib/wine/wine64; fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
for attempt in 1 2; do
  timeout -k 5 "${WINE_RUN_LIMIT:-110}" "$loader" "$@" > "$work/out" 2> "$work/err"
  status=$?
  if [ "$attempt" = 1 ] && grep -qs "ShellExecuteEx failed" "$work/out" "$work/err"; then
    {
      echo "wine_run: RETRY: Wine could not start $1 (the program never ran); starting it once more."
      sed 's/^/wine_run:   /' "$work/out" "$work/err"
    } >&2
    continue
  fi
  break
done
cat "$work/out"
cat "$work/err" >&2
[ "$status" != 124 ] || echo "wine_run: $1 ended after ${WINE_RUN_LIMIT:-110} s" >&2
exit "$status"
