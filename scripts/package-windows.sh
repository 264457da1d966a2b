#!/usr/bin/env bash
# Builds the Windows downloads with MinGW-w64: vacant-<version>-win32.zip and
# vacant-<version>-win64.zip, each flat: VACANT.EXE (stripped),
# VACANT-MKBOARD.EXE (stripped), README.TXT (windows/README.TXT, written for
# a Windows user, with the version filled in), LICENSE.TXT and NEWS.TXT, the
# text with CR LF line ends.
#   scripts/package-windows.sh [DIR]    build in build-win32/ and build-win64/, zips into DIR (dist/)
#   scripts/package-windows.sh --install  only install what is missing
# WINDOWS_BUILD_DIR_32 and WINDOWS_BUILD_DIR_64 name other build directories;
# one that is already configured (scripts/test-windows.sh's) is built as it is.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

. "$root/scripts/packages.sh"
# The win32 thread model of both compilers; binutils brings strip and windres.
install_missing g++-mingw-w64-i686-win32 g++-mingw-w64-x86-64-win32 cmake ninja-build zip
if [ "${1:-}" = "--install" ]; then exit 0; fi

out="$(mkdir -p "${1:-$root/dist}" && cd "${1:-$root/dist}" && pwd)"
version="$(sed -n 's/^project(vacant VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")"
[ -n "$version" ] || { echo "package-windows: no version in CMakeLists.txt" >&2; exit 1; }

# Text for Windows: CR LF line ends, and UTF-8 with a byte-order mark when a
# byte above 127 occurs, so that Notepad reads it as UTF-8.
windows_text() {
  local text
  text="$(cat)"
  if LC_ALL=C grep -q '[^ -~	]' <<< "$text"; then printf '\xef\xbb\xbf'; fi
  sed 's/\r$//; s/$/\r/' <<< "$text"
}

# The readme for Windows, with the version filled in.
readme_for_windows() { sed "s/@VERSION@/$version/g" "$root/windows/README.TXT"; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
for bits in 32 64; do
  if [ "$bits" = 32 ]; then arch=i686; else arch=x86_64; fi
  var="WINDOWS_BUILD_DIR_$bits"
  dir="${!var:-$root/build-win$bits}"
  options=()
  [ -f "$dir/CMakeCache.txt" ] || options+=(-DVACANT_TESTS=OFF)
  cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-$arch.cmake" "${options[@]}" > /dev/null
  cmake --build "$dir" --target vacant vacant-mkboard

  stage="$work/win$bits"
  mkdir -p "$stage"
  "$arch-w64-mingw32-strip" -o "$stage/VACANT.EXE" "$dir/vacant.exe"
  "$arch-w64-mingw32-strip" -o "$stage/VACANT-MKBOARD.EXE" "$dir/vacant-mkboard.exe"
  readme_for_windows | windows_text > "$stage/README.TXT"
  windows_text < "$root/LICENSE" > "$stage/LICENSE.TXT"
  windows_text < "$root/NEWS.md" > "$stage/NEWS.TXT"
  zip="$out/vacant-$version-win$bits.zip"
  rm -f "$zip"
  # Flat, no extra attributes: the names a sysop sees on unpacking.
  (cd "$stage" && zip -q -X -9 "$zip" VACANT.EXE VACANT-MKBOARD.EXE README.TXT LICENSE.TXT NEWS.TXT)
  echo "package-windows: $zip ($(stat -c %s "$zip") bytes)"
done
