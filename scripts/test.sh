#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
#   scripts/test.sh             the Release build in build/
#   scripts/test.sh --sanitize  the same with AddressSanitizer and UBSan in build-sanitize/
# Both treat compiler warnings as errors (VACANT_WERROR), as CI does.
# VACANT_SET_UP=1 (set by .ci/run) leaves out the installing and the DOS build.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
# .ci/run installs and builds the DOS programs once, before its stages, and
# says so with VACANT_SET_UP=1; run alone, this script does both itself.
if [ "${VACANT_SET_UP:-}" != 1 ]; then
  "$root/scripts/setup.sh"
  # The DOS programs that tests/dos runs in DOSBox (rebuilt only when changed).
  "$root/scripts/build-dos.sh"
fi
if [ "${1:-}" = "--sanitize" ]; then
  "$root/scripts/build.sh" "$root/build-sanitize" -DVACANT_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVACANT_WERROR=ON
  dir="$root/build-sanitize"
else
  "$root/scripts/build.sh" "$root/build" -DVACANT_WERROR=ON
  dir="$root/build"
fi
cd "$dir"
ctest --output-on-failure -j "$(nproc)"
