#!/usr/bin/env bash
# Builds the DOS download, vacant-<version>-dos.zip, flat: VACANT.EXE (the
# DOS build of scripts/build-dos.sh), README.TXT (dos/README.TXT, written for
# a DOS sysop, with the version filled in) and LICENSE.TXT, the text with CR
# LF line ends, every name a DOS 8.3 name.
#   scripts/package-dos.sh [DIR]    builds into build-dos/, zips into DIR (dist/)
# VACANT_DOS_PROGRAMS names a folder holding a VACANT.EXE built already
# (build-dos/programs, as the tests use it): it is zipped as it is.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

. "$root/scripts/packages.sh"
install_missing zip

out="$(mkdir -p "${1:-$root/dist}" && cd "${1:-$root/dist}" && pwd)"
version="$(sed -n 's/^project(vacant VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")"
[ -n "$version" ] || { echo "package-dos: no version in CMakeLists.txt" >&2; exit 1; }

programs="${VACANT_DOS_PROGRAMS:-}"
if [ -z "$programs" ]; then
  "$root/scripts/build-dos.sh" "$root/build-dos"
  programs="$root/build-dos/programs"
fi
[ -f "$programs/VACANT.EXE" ] || { echo "package-dos: no VACANT.EXE in $programs" >&2; exit 1; }

# Text for DOS: CR LF line ends, ASCII only (a byte above 127 would show as
# another character in a code page other than the one it was written in).
dos_text() {
  local text
  text="$(cat)"
  if LC_ALL=C grep -q '[^ -~	]' <<< "$text"; then
    echo "package-dos: text with a byte outside printable ASCII" >&2
    return 1
  fi
  sed 's/\r$//; s/$/\r/' <<< "$text"
}

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp "$programs/VACANT.EXE" "$work/VACANT.EXE"
sed "s/@VERSION@/$version/g" "$root/dos/README.TXT" | dos_text > "$work/README.TXT"
dos_text < "$root/LICENSE" > "$work/LICENSE.TXT"
zip="$out/vacant-$version-dos.zip"
rm -f "$zip"
# Flat, no extra attributes: the names a sysop sees on unpacking with PKUNZIP.
(cd "$work" && zip -q -X -9 "$zip" VACANT.EXE README.TXT LICENSE.TXT)
echo "package-dos: $zip ($(stat -c %s "$zip") bytes)"
