#!/usr/bin/env bash
# One Windows download as a sysop gets it: the zip unpacked into a fresh
# folder holds the five files flat; the programs are stripped, for the
# architecture and the oldest Windows they claim, import only from
# tests/windows/imports.txt, and carry the project's version and their
# manifest; the text is CR LF, README.TXT plain text within 80 columns; then
# every command README.TXT shows runs in Wine's cmd where it says, and the
# unpacked VACANT.EXE runs under Wine beside the POSIX build (the
# WindowsEndToEnd tests, with the test helpers of the Windows build the zip
# was made from).
#   tests/windows/download_test.sh ZIP 32|64 VERSION POSIX_BUILD_DIR WINDOWS_BUILD_DIR
# WINEPREFIX names the prefix to run in (a 32-bit one for the 32-bit zip);
# with NO_WINE=1 only what needs no Wine is checked.
set -euo pipefail
zip="$1"
bits="$2"
version="$3"
posix_build="$4"
windows_build="$5"
source_dir="$(cd "$(dirname "$0")/../.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() {
  echo "download_test: $(basename "$zip"): $*" >&2
  exit 1
}
if [ "$bits" = 32 ]; then
  arch=i686 format=pei-i386 subsystem=5.1
else
  arch=x86_64 format=pei-x86-64 subsystem=5.2
fi
objdump="$arch-w64-mingw32-objdump"

[ "$(basename "$zip")" = "vacant-$version-win$bits.zip" ] || fail "not named for version $version"
names="$(unzip -Z1 "$zip" | sort | tr '\n' ' ')"
[ "$names" = "LICENSE.TXT NEWS.TXT README.TXT VACANT-MKBOARD.EXE VACANT.EXE " ] ||
  fail "holds $names"
unpacked="$work/unpacked"
unzip -q "$zip" -d "$unpacked"

for exe in VACANT.EXE VACANT-MKBOARD.EXE; do
  file="$unpacked/$exe"
  headers="$("$objdump" -p "$file")"
  grep -q "file format $format\$" <<< "$headers" || fail "$exe is not $format"
  grep -q "^Subsystem.*(Windows CUI)" <<< "$headers" || fail "$exe is no console program"
  got="$(awk '/^MajorSubsystemVersion/{major=$2} /^MinorSubsystemVersion/{minor=$2} END{print major "." minor}' <<< "$headers")"
  [ "$got" = "$subsystem" ] || fail "$exe: subsystem version $got, not $subsystem"
  ! "$objdump" -h "$file" | grep -q " \.debug" || fail "$exe keeps its debug sections"
  # Every import, "DLL function", against the list of those Windows XP has.
  awk '/DLL Name/{dll=$3} /^\t[ 0-9a-f]+\t +[0-9]+ +[A-Za-z_]/{print dll, $NF}' <<< "$headers" |
    sort -u > "$work/imports"
  [ -s "$work/imports" ] || fail "$exe: no imports read"
  grep -v '^#' "$source_dir/tests/windows/imports.txt" | sort -u > "$work/allowed"
  unknown="$(comm -23 "$work/imports" "$work/allowed")"
  [ -z "$unknown" ] || fail "$exe imports what tests/windows/imports.txt lacks (check the oldest Windows with it): $unknown"
  dlls="$(awk '{print $1}' "$work/imports" | sort -u | tr '\n' ' ')"
  [ "$dlls" = "KERNEL32.dll msvcrt.dll " ] || fail "$exe imports from $dlls"

  # The version resource: the strings, and the numbers of the fixed part.
  wrestool -x -R --type=16 "$file" > "$work/version.res" || fail "$exe has no version resource"
  value() { strings -el -n 1 "$work/version.res" | awk -v key="$1" 'found {print; exit} $0 == key {found = 1}'; }
  for key in FileVersion ProductVersion; do
    [ "$(value $key)" = "$version" ] || fail "$exe: $key is \"$(value $key)\", not $version"
  done
  [ "$(value ProductName)" = "VACANT" ] || fail "$exe: ProductName is \"$(value ProductName)\""
  [ "$(value OriginalFilename)" = "$exe" ] || fail "$exe: OriginalFilename is \"$(value OriginalFilename)\""
  for key in FileDescription LegalCopyright; do
    [ -n "$(value $key)" ] || fail "$exe has no $key"
  done
  offset="$(LC_ALL=C grep -obUaP '\xbd\x04\xef\xfe' "$work/version.res" | head -n 1 | cut -d: -f1)"
  [ -n "$offset" ] || fail "$exe: no fixed version information"
  # FileVersion and ProductVersion, each as two 32-bit words of two 16-bit
  # halves, the low half first.
  read -r minor major tweak patch minor2 major2 tweak2 patch2 < <(od -An -tu2 -j $((offset + 8)) -N 16 "$work/version.res")
  numbers="$major.$minor.$patch.$tweak"
  want="$(awk -F. '{printf "%d.%d.%d.%d", $1, $2, $3, $4}' <<< "$version")"
  [ "$numbers" = "$want" ] || fail "$exe: file version $numbers, not $want"
  [ "$major2.$minor2.$patch2.$tweak2" = "$want" ] || fail "$exe: product version $major2.$minor2.$patch2.$tweak2"
  # The icon, at the sizes Explorer shows.
  wrestool -x --type=14 "$file" > "$work/icon.ico" 2> /dev/null || fail "$exe has no icon"
  sizes="$(icotool -l "$work/icon.ico" | sed -n 's/.*--width=\([0-9]*\).*/\1/p' | sort -n | tr '\n' ' ')"
  [ "$sizes" = "16 24 32 48 256 " ] || fail "$exe: icon sizes $sizes"
  manifest="$(wrestool -x -R --type=24 --name=1 "$file" | tr -d '\r')"
  grep -q '<requestedExecutionLevel level="asInvoker" uiAccess="false"/>' <<< "$manifest" ||
    fail "$exe: the manifest does not ask to run as the invoker"
  grep -q '>false</dpiAware>' <<< "$manifest" || fail "$exe: the manifest claims DPI awareness"
done

# The text: CR LF on every line; README.TXT is windows/README.TXT with the
# version, plain text within 80 columns; the licence and the news as they
# stand.
for text in README.TXT LICENSE.TXT NEWS.TXT; do
  ! LC_ALL=C grep -qv $'\r$' "$unpacked/$text" || fail "$text has a line without CR LF"
  sed '1s/^\xef\xbb\xbf//; s/\r$//' "$unpacked/$text" > "$work/$text"
done
cmp -s "$work/LICENSE.TXT" "$source_dir/LICENSE" || fail "LICENSE.TXT is not the licence"
cmp -s "$work/NEWS.TXT" "$source_dir/NEWS.md" || fail "NEWS.TXT is not NEWS.md"
cmp -s "$work/README.TXT" <(sed "s/@VERSION@/$version/g" "$source_dir/windows/README.TXT") ||
  fail "README.TXT is not windows/README.TXT"
widest="$(awk '{ if (length($0) > w) w = length($0) } END { print w + 0 }' "$work/README.TXT")"
[ "$widest" -le 80 ] || fail "README.TXT has a line of $widest columns"
! LC_ALL=C grep -qE '^\||```|`' "$work/README.TXT" || fail "README.TXT holds Markdown"
[ "$(head -n 1 "$work/README.TXT")" = "VACANT $version for Windows" ] || fail "README.TXT's first line"
if LC_ALL=C grep -q '[^ -~]' "$work/README.TXT"; then
  [ "$(head -c 3 "$unpacked/README.TXT" | od -An -tx1 | tr -d ' ')" = "efbbbf" ] ||
    fail "README.TXT has UTF-8 text but no byte-order mark"
fi

[ "${NO_WINE:-}" = 1 ] && { echo "download_test: $(basename "$zip"): contents checked, not run"; exit 0; }
# Started through the one script that starts Windows programs.
export WINEARCH="win$bits"
wine_run="$source_dir/tests/windows/wine_run.sh"
shown="$("$wine_run" "$unpacked/VACANT.EXE" --version)"
[[ "$shown" == "VACANT $version, "* ]] || fail "VACANT.EXE --version says: $shown"

# Every command README.TXT shows ("    > ..."), in its order, in one cmd
# batch, as a Windows user would type them: the zip in C:\VACANT on PATH,
# the sample board in C:\WC30 and one kept for DOSBox in C:\DOSBox\C.
drive_c="$WINEPREFIX/drive_c"
rm -rf "$drive_c/VACANT" "$drive_c/wc30" "$drive_c/DOSBox" "$drive_c/SAMPLE"
cp -r "$unpacked" "$drive_c/VACANT"
"$posix_build/vacant-mkboard" "$drive_c" > /dev/null
"$posix_build/vacant-mkboard" "$drive_c/DOSBox/C" > /dev/null
{
  printf '@echo off\r\nset "PATH=C:\\VACANT;%%PATH%%"\r\n'
  sed -n 's/^    > //p' "$work/README.TXT" | while IFS= read -r command; do
    printf '%s\r\nif errorlevel 1 exit /b 1\r\n' "$command"
  done
} > "$drive_c/readme-commands.bat"
[ "$(grep -c 'errorlevel' "$drive_c/readme-commands.bat")" -ge 8 ] ||
  fail "README.TXT shows fewer commands than it should"
"$wine_run" cmd.exe /c 'C:\readme-commands.bat' > "$work/readme.out" 2>&1 < /dev/null ||
  fail "a command README.TXT shows failed in cmd: $(tail -n 5 "$work/readme.out")"
for made in wc30/VACANT.RPT wc30/VACANT.BAT DOSBox/C/wc30/VACANT.BAT SAMPLE/wc30/allfiles.dat; do
  [ -f "$drive_c/$made" ] || fail "README.TXT's commands did not make C:\\$made"
done
grep -q 'INSCRIBE C:\\WC30\\' "$drive_c/DOSBox/C/wc30/VACANT.BAT" ||
  fail "the DOSBox board's VACANT.BAT names no C:\\WC30 file"
# Gone again: the end-to-end tests take a C:\WC30 on Wine's own C: for none.
rm -rf "$drive_c/VACANT" "$drive_c/wc30" "$drive_c/DOSBox" "$drive_c/SAMPLE" \
  "$drive_c/readme-commands.bat"

VACANT_WINDOWS_BUILD="$windows_build" VACANT_WINDOWS_PROGRAMS="$unpacked" \
  "$posix_build/vacant_tests" --gtest_filter='WindowsEndToEnd.*' ||
  fail "the WindowsEndToEnd tests failed under Wine"
echo "download_test: $(basename "$zip"): checked and run"
