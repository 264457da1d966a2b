#!/usr/bin/env bash
# Builds the program and the board tool alone (no tests) into build-run/,
# writes a sample board shaped as one inside DOSBox (sample/ is its C:
# drive, the board in C:\WC30) and runs "vacant /PATH" in it as a sysop
# would: cd sample/wc30 && vacant /PATH (the board's folder places C:).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh" --run
"$root/scripts/build.sh" "$root/build-run" -DVACANT_TESTS=OFF
# sample/ is this script's own: written afresh over the last run's.
"$root/build-run/vacant-mkboard" --force "$root/sample" > /dev/null
cd "$root/sample/wc30"
# The file this run writes: /AUTO anywhere on the line, in any case, as vacant reads it.
output=VACANT.RPT
case "$(printf '%s ' "$@" | tr '[:lower:]' '[:upper:]')" in
  */AUTO*) output=VACANT.BAT ;;
esac
status=0
"$root/build-run/vacant" /PATH "$@" || status=$?
echo "--- sample/wc30/$output (exit status $status) ---"
iconv -f CP437 -t UTF-8 "$output" 2>/dev/null | tr -d '\r' | head -40 || true
exit "$status"
