#!/usr/bin/env bash
# scripts/package-dos.sh on the DOS programs built already (the folder given
# second), then what a sysop unpacks: exactly VACANT.EXE, README.TXT and
# LICENSE.TXT under DOS 8.3 names, the program as built, the text ASCII
# with CR LF line ends and at most 79 columns, README.TXT of this version
# naming every ERRORLEVEL. Then README.TXT's event batch file runs in
# DOSBox on the sample board with the unpacked VACANT.EXE. Without a
# VACANT.EXE (or DOSBox) it fails in CI and is skipped (77) elsewhere.
set -euo pipefail
source_dir="$1"
programs="$2"
version="$3"
mkboard="$4"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

fail() { echo "dos zip: $*" >&2; exit 1; }
missing() {
  [ -z "${CI:-}" ] || fail "$1"
  echo "dos zip: $1; skipped"
  exit 77
}
[ -f "$programs/VACANT.EXE" ] || missing "no $programs/VACANT.EXE (scripts/build-dos.sh builds it)"
command -v unzip > /dev/null || missing "unzip is missing (scripts/setup.sh installs it)"

VACANT_DOS_PROGRAMS="$programs" "$source_dir/scripts/package-dos.sh" "$work/dist" > "$work/log" 2>&1 ||
  { cat "$work/log"; fail "scripts/package-dos.sh failed"; }
zip="$work/dist/vacant-$version-dos.zip"
[ -f "$zip" ] || fail "no vacant-$version-dos.zip"

names="$(unzip -Z1 "$zip" | sort | tr '\n' ' ')"
[ "$names" = "LICENSE.TXT README.TXT VACANT.EXE " ] || fail "the zip holds: $names"
while read -r name; do
  [[ "$name" =~ ^[A-Z0-9_-]{1,8}(\.[A-Z0-9_-]{1,3})?$ ]] || fail "$name is no DOS 8.3 name"
done < <(unzip -Z1 "$zip")

mkdir "$work/unpacked"
unzip -q "$zip" -d "$work/unpacked"
cmp -s "$work/unpacked/VACANT.EXE" "$programs/VACANT.EXE" || fail "VACANT.EXE is not the one built"
for text in README.TXT LICENSE.TXT; do
  file="$work/unpacked/$text"
  lines="$(wc -l < "$file")"
  [ "$(grep -c $'\r$' "$file")" -eq "$lines" ] || fail "$text has a line without CR LF"
  [ "$(tr -cd '\r' < "$file" | wc -c)" -eq "$lines" ] || fail "$text has a CR inside a line"
  [ "$(tail -c 1 "$file" | od -An -c | tr -d ' ')" = '\n' ] || fail "$text does not end with CR LF"
  ! LC_ALL=C grep -q '[^ -~'$'\t\r'']' "$file" || fail "$text holds a byte outside ASCII"
  if tr -d '\r' < "$file" | awk 'length > 79 { long = 1 } END { exit !long }'; then
    fail "$text has a line over 79 columns"
  fi
done
readme="$(tr -d '\r' < "$work/unpacked/README.TXT")"
[ "$(head -1 <<< "$readme")" = "VACANT $version for DOS" ] ||
  fail "README.TXT begins: $(head -1 <<< "$readme")"
! grep -q '@VERSION@' <<< "$readme" || fail "README.TXT keeps @VERSION@"
for level in 0 1 2 3 4 5 130 252 253 254 255; do
  grep -qE "^  $level +[^ ]" <<< "$readme" || fail "README.TXT does not say what ERRORLEVEL $level means"
done

# README.TXT's event batch file: the lines from "@ECHO OFF" to ":DONE",
# indented by four blanks there.
event="$(awk '/^    @ECHO OFF$/ { inside = 1 } inside { print substr($0, 5) } /^    :DONE$/ { exit }' \
  <<< "$readme")"
[ -n "$event" ] && grep -q '^CALL VACANT.BAT$' <<< "$event" || fail "README.TXT shows no event batch file"
command -v dosbox > /dev/null || missing "dosbox is missing (scripts/setup.sh installs it)"
"$mkboard" "$work/c" > /dev/null
cp "$work/unpacked/VACANT.EXE" "$work/c/wc30/VACANT.EXE"
sed 's/$/\r/' <<< "$event" > "$work/c/EVENT.BAT"
printf '[sdl]\noutput=surface\n[cpu]\ncycles=max\n[mixer]\nnosound=true\n[autoexec]\n' > "$work/dosbox.conf"
(cd "$work" && env HOME="$work" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout -k 5 100 \
  dosbox -conf "$work/dosbox.conf" -c "mount c $work/c" -c "c:" -c "call EVENT.BAT" -c exit \
  < /dev/null > "$work/dosbox.log" 2>&1) || { cat "$work/dosbox.log"; fail "DOSBox failed"; }
[ -f "$work/c/wc30/VACANT.BAT" ] || fail "the event batch file wrote no VACANT.BAT"
grep -q $'^INSCRIBE C:\\\\WC30\\\\FILES\\\\GAMES\\\\100%%FUN.ZIP\r$' "$work/c/wc30/VACANT.BAT" ||
  fail "VACANT.BAT lacks the sample's entries"
[ ! -e "$work/c/wc30/EVENT.LOG" ] || fail "the event batch file took the TROUBLE way"
echo "dos zip: $(basename "$zip") holds what it must; its event batch file runs"
