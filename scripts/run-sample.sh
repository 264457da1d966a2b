#!/usr/bin/env bash
# Builds VACANT, writes the sample board into sample/ and runs "vacant /PATH"
# there; the report is sample/VACANT.RPT.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/build.sh" "$root/build"
mkdir -p "$root/sample"
"$root/build/vacant-mkboard" "$root/sample"
cd "$root/sample"
status=0
"$root/build/vacant" /PATH "$@" || status=$?
echo "--- sample/VACANT.RPT (exit status $status) ---"
cat VACANT.RPT 2>/dev/null | tr -d '\r' | head -40
exit "$status"
