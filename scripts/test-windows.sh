#!/usr/bin/env bash
# Cross-builds VACANT for 64-bit and 32-bit Windows with MinGW-w64 into
# build-win64/ and build-win32/ and runs every test of each under Wine, in a
# Wine prefix of that build's own (the 32-bit one a 32-bit Windows); then
# makes both downloads with scripts/package-windows.sh (into dist/) and
# tests what is in them: each zip unpacked into a fresh folder, its programs
# checked and its VACANT.EXE run beside the POSIX build (build/) run by run.
#   scripts/test-windows.sh            install what is missing, build, test
#   scripts/test-windows.sh --install  only install what is missing
# VACANT_SET_UP=1 (set by .ci/run, which installs first) leaves out the installing.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
start_seconds=$SECONDS

. "$root/scripts/packages.sh"
# .ci/run installs once, before its stages (VACANT_SET_UP=1).
if [ "${VACANT_SET_UP:-}" != 1 ] || [ "${1:-}" = "--install" ]; then
  "$root/scripts/package-windows.sh" --install
  install_missing wine wine64 googletest icoutils unzip
  # Wine's 32-bit half runs the 32-bit build: packages of the i386 architecture.
  if ! have_pkg wine32:i386; then
    if ! dpkg --print-foreign-architectures | grep -qx i386; then
      $SUDO dpkg --add-architecture i386
      apt_lists_stale=1
    fi
    install_missing wine32:i386 || true
  fi
fi
wine32=""
have_pkg wine32:i386 && wine32=1
if [ -z "$wine32" ]; then
  echo "test-windows: Wine's 32-bit half (wine32:i386) cannot be installed here," \
    "so the 32-bit build is built and its download checked but neither is run" >&2
  [ -z "${CI:-}" ] || exit 1
fi
if [ "${1:-}" = "--install" ]; then exit 0; fi

# The POSIX build, which the Windows programs are run beside.
[ "${VACANT_SET_UP:-}" = 1 ] || "$root/scripts/setup.sh"
"$root/scripts/build.sh" "$root/build"

# The prefix and its server belong to one build directory; a warm server
# keeps each run of a program from waiting for Wine to start up, and
# wineboot starts Wine's own services before the tests, whose output pipes
# those would otherwise hold open. The first boot makes or updates the
# prefix, some of it in processes that outlive wineboot: the server is let
# end with them before the warm one starts.
export WINEDEBUG=-all
wine_start() {
  export WINEPREFIX="$1/wineprefix" WINEARCH="$2"
  mkdir -p "$WINEPREFIX"
  wineserver -k 2>/dev/null || true
  wineboot -i > /dev/null 2>&1
  if ! timeout 300 wineserver -w; then
    echo "test-windows: Wine's first boot in $WINEPREFIX had not ended after 300 s" >&2
    wineserver -k 2>/dev/null || true
  fi
  wineserver -p
  wineboot -i > /dev/null 2>&1
}
wine_stop() { wineserver -k 2>/dev/null || true; }
trap wine_stop EXIT

wine_jobs=$(($(nproc) < 4 ? $(nproc) : 4))
for bits in 64 32; do
  if [ "$bits" = 32 ]; then arch=i686; else arch=x86_64; fi
  dir="$root/build-win$bits"
  toolchain="$root/cmake/mingw-w64-$arch.cmake"
  if [ "$bits" = 32 ] && [ -z "$wine32" ]; then
    # Tests are listed by running them at build time, which needs Wine.
    cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DVACANT_TESTS=OFF -DVACANT_WERROR=ON > /dev/null
    cmake --build "$dir"
    continue
  fi
  wine_start "$dir" "win$bits"
  cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DVACANT_WINEPREFIX="$WINEPREFIX" -DVACANT_TESTS=ON \
    -DVACANT_WERROR=ON > /dev/null
  cmake --build "$dir"
  # Each test is a Wine process; a few at a time keep a loaded machine's
  # Wine from starving.
  (cd "$dir" && ctest --output-on-failure -j "$wine_jobs")
  wine_stop
done

# The downloads, and what is in them.
dist="$root/dist"
WINDOWS_BUILD_DIR_32="$root/build-win32" WINDOWS_BUILD_DIR_64="$root/build-win64" \
  "$root/scripts/package-windows.sh" "$dist"
version="$(sed -n 's/^project(vacant VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")"
for bits in 64 32; do
  zip="$dist/vacant-$version-win$bits.zip"
  if [ "$bits" = 32 ] && [ -z "$wine32" ]; then
    NO_WINE=1 "$root/tests/windows/download_test.sh" "$zip" "$bits" "$version" "$root/build" \
      "$root/build-win$bits"
    continue
  fi
  wine_start "$root/build-win$bits" "win$bits"
  "$root/tests/windows/download_test.sh" "$zip" "$bits" "$version" "$root/build" \
    "$root/build-win$bits"
  wine_stop
done
echo "test-windows: both builds and both downloads tested in $((SECONDS - start_seconds)) s"
