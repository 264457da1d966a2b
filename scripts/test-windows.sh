#!/usr/bin/env bash
# Cross-builds VACANT for Windows with MinGW-w64 into build-windows/, runs
# every test under Wine in a Wine prefix of its own inside that directory,
# then compares vacant.exe with the POSIX build (build/) run by run.
#   scripts/test-windows.sh            install what is missing, build, test
#   scripts/test-windows.sh --install  only install what is missing
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dir="${WINDOWS_BUILD_DIR:-$root/build-windows}"

need=()
have_pkg() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }
# wine64 alone: no 32-bit Wine, which would pull in the i386 architecture.
for pkg in g++-mingw-w64-x86-64-posix wine wine64 googletest cmake ninja-build; do
  have_pkg "$pkg" || need+=("$pkg")
done
if [ ${#need[@]} -gt 0 ]; then
  echo "test-windows: installing ${need[*]}"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${need[@]}"
fi
if [ "${1:-}" = "--install" ]; then exit 0; fi

# The prefix and its server belong to this run; a warm server keeps each run
# of the program from waiting for Wine to start up.
export WINEPREFIX="$dir/wineprefix"
export WINEDEBUG=-all
mkdir -p "$WINEPREFIX"
wineserver -k 2>/dev/null || true
wineserver -p
trap 'wineserver -k 2>/dev/null || true' EXIT
wineboot -i > /dev/null 2>&1

cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" -DVACANT_WINEPREFIX="$WINEPREFIX" -DVACANT_WERROR=ON > /dev/null
cmake --build "$dir"
(cd "$dir" && ctest --output-on-failure -j "$(nproc)")

# vacant.exe beside the POSIX build on the same boards: files, dump, status,
# the live screen in tmux and Ctrl-C.
"$root/scripts/setup.sh"
"$root/scripts/build.sh" "$root/build" -DVACANT_WERROR=ON
VACANT_WINDOWS_BUILD="$dir" "$root/build/vacant_tests" --gtest_filter='WindowsEndToEnd.*'
