#!/usr/bin/env bash
# Every command that README.md and the manual pages show is run here as a
# sysop pastes it: from a fresh build of the source through cmake --install
# (into a DESTDIR), the board in a DOSBox-shaped home folder, the crontab's
# job under cron's own environment. Paths are moved into a scratch tree
# (/usr/local, /home/bbs, build-run) and "sudo" is dropped; nothing else of
# a line changes. A command shown that no step here runs fails the test,
# unless it is named below with where else it runs.
set -euo pipefail
source_dir="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
home="$work/home/bbs"
mkdir -p "$home"
ran="$work/ran"
: > "$ran"

fail() { echo "docs: $*" >&2; exit 1; }

# The commands shown: README's sh and bat blocks (comments after "  #"
# dropped), and the lines of the manual pages' examples that a sysop types.
shown() {
  awk '/^```(sh|bat)$/ { inside = 1; next } /^```/ { inside = 0 }
       inside && NF { sub(/[ \t]+# .*$/, ""); print }' "$source_dir/README.md"
  for page in "$source_dir"/doc/*.1; do
    awk '/^\.EX/ { inside = 1; next } /^\.EE/ { inside = 0 } inside' "$page" |
      sed -e 's/\\-/-/g' -e 's/\\e/\\/g' -e 's/^\$ //' |
      grep -E '^(cd |vacant|dosbox |PATH=|[0-9]+ [0-9]+ )' || true
  done
}

# Where a shown line points, moved into the scratch tree.
moved() {
  sed -e 's/^sudo //' -e 's/ && sudo / \&\& /g' -e "s|/usr/local|$work/root/usr/local|g" \
      -e "s|/home/bbs|$home|g" -e "s|build-run|$work/build-run|g" <<< "$1"
}

# Runs shown lines in one sh, in a folder, with the environment given after
# them; each line then counts as run.
paste_lines() {
  local folder="$1" lines="$2"
  shift 2
  local script
  script="set -e"$'\n'"$(moved "$lines")"
  (cd "$folder" && timeout -k 5 300 env -i "$@" sh -c "$script") > "$work/out" 2>&1 ||
    { cat "$work/out"; fail "failed as pasted: $lines"; }
  printf '%s\n' "$lines" >> "$ran"
}

sysop_env=(PATH="$work/root/usr/local/bin:/usr/bin:/bin" HOME="$home" LANG=C.UTF-8)

# Installing: configure, build, install, package, uninstall.
readme_block() {  # the sh block of README that holds the line given, or one that starts so
  awk -v want="$1" '/^```sh$/ { inside = 1; block = ""; next }
       /^```/ { if (inside && found) { printf "%s", block; exit } inside = 0; found = 0 }
       inside && NF { line = $0; sub(/[ \t]+# .*$/, "", line); block = block line "\n";
                      if (line == want || index(line, want " ") == 1) found = 1 }' \
    "$source_dir/README.md"
}
install_block="$(readme_block "cmake -S")"
[ -n "$install_block" ] || fail "README shows no cmake -S line"
paste_lines "$source_dir" "$(head -1 <<< "$install_block")" PATH=/usr/bin:/bin HOME="$home"
# DESTDIR stands for the machine's own /usr/local.
paste_lines "$source_dir" "$(sed -n 2p <<< "$install_block")" PATH=/usr/bin:/bin \
  DESTDIR="$work/root"
paste_lines "$source_dir" "$(sed -n 3p <<< "$install_block")" PATH=/usr/bin:/bin HOME="$home"
ls "$work/build-run"/vacant_*_*.deb > /dev/null || fail "cpack wrote no vacant_<version>_<arch>.deb"
[ -x "$work/root/usr/local/bin/vacant" ] || fail "cmake --install put no bin/vacant"

# The board, shaped as DOSBox's C: in the home folder.
"$work/root/usr/local/bin/vacant-mkboard" "$home/dosc" > /dev/null

# Running it, from the board's folder.
paste_lines "$home" "$(readme_block "cd /home/bbs/dosc/wc30 && vacant")" "${sysop_env[@]}"
[ -f "$home/dosc/wc30/VACANT.BAT" ] || fail "no VACANT.BAT after README's run"
# The report is read on the host as the README says.
iconv -f CP437 -t UTF-8 "$home/dosc/wc30/VACANT.RPT" | grep -q "The Sample Board BBS"

# cron: the crontab's assignments, then the job's command, with cron's own
# PATH=/usr/bin:/bin and nothing else.
crontab_lines() {
  awk '/^```sh$/ { inside = 1; next } /^```/ { inside = 0 } inside && /^([A-Z_]+=|[0-9]+ [0-9]+ )/' \
    "$1"
}
run_crontab() {  # the lines of one crontab
  local lines="$1" assignments="" command
  while IFS= read -r line; do
    case "$line" in
      [A-Z]*=*) assignments+="export $(moved "$line"); " ;;
      *) command="$(moved "$line" | cut -d' ' -f6-)"
         rm -f "$home/dosc/wc30/VACANT.BAT"
         out="$(env -i PATH=/usr/bin:/bin sh -c "$assignments$command" 2>&1)" ||
           fail "the crontab's job fails under cron's environment: $line: $out"
         [ -z "$out" ] || fail "the crontab's job is not silent: $out"
         [ -f "$home/dosc/wc30/VACANT.BAT" ] || fail "the crontab's job wrote no VACANT.BAT" ;;
    esac
  done <<< "$lines"
  printf '%s\n' "$lines" >> "$ran"
}
run_crontab "$(crontab_lines "$source_dir/README.md")"
run_crontab "$(awk '/^\.EX/ { inside = 1; next } /^\.EE/ { inside = 0 }
                    inside && /^([A-Z_]+=|[0-9]+ [0-9]+ )/' "$source_dir/doc/vacant.1")"

# A board in DOSBox, with the configuration README describes.
mkdir -p "$home/.dosbox"
printf '[sdl]\nfullscreen=false\n[autoexec]\nmount c ~/dosc\nmount d "/srv/bbs uploads"\n' \
  > "$home/.dosbox/dosbox-0.74-3.conf"
for line in "cd /home/bbs/dosc/wc30 && vacant /AUTO" "vacant --drives"; do
  grep -qxF "$line" <(shown) || fail "README no longer shows $line"
done
paste_lines "$home" "cd /home/bbs/dosc/wc30 && vacant /AUTO
vacant --drives" "${sysop_env[@]}"
# The map README shows is the one printed, its paths moved as the commands' are.
shown_map="$(grep -E '^[A-Z]: .+  \(' "$source_dir/README.md")"
[ -n "$shown_map" ] || fail "README shows no drive map"
tail -n "$(wc -l <<< "$shown_map")" "$work/out" > "$work/map"
[ "$(cat "$work/map")" = "$(moved "$shown_map")" ] ||
  fail "vacant --drives prints"$'\n'"$(cat "$work/map")"$'\n'"where README shows"$'\n'"$shown_map"
grep -qF "C: $home/dosc  (mount in $home/.dosbox/dosbox-0.74-3.conf)" <(cd "$home/dosc" &&
  env -i "${sysop_env[@]}" "$work/root/usr/local/bin/vacant" --drives 2> /dev/null) ||
  fail "vacant --drives outside the board's folder does not name the configuration"

# The sample board of scripts/run-sample.sh, run as README shows it.
"$work/root/usr/local/bin/vacant-mkboard" "$work/sample" > /dev/null
paste_lines "$work" "cd sample/wc30 && vacant /PATH" "${sysop_env[@]}"

# README's first command, in a copy of the source (it builds into the tree
# and writes sample/ there): the sample board, as a report and as VACANT.BAT.
mkdir -p "$work/clone"
(cd "$source_dir" && git ls-files -z --cached --others --exclude-standard |
  xargs -0 cp --parents -t "$work/clone" 2> /dev/null) ||
  fail "cannot copy the source to run scripts/run-sample.sh"
for options in "" "/AUTO"; do
  (cd "$work/clone" && scripts/run-sample.sh $options) > "$work/out" 2>&1 ||
    { cat "$work/out"; fail "scripts/run-sample.sh $options failed"; }
  output=VACANT.RPT
  [ -n "$options" ] && output=VACANT.BAT
  grep -qF -- "--- sample/wc30/$output (exit status 0) ---" "$work/out" ||
    { cat "$work/out"; fail "scripts/run-sample.sh $options shows no $output"; }
done
printf '%s\n' "scripts/run-sample.sh" >> "$ran"

# The manual page's mkboard example, and the line it prints.
paste_lines "$home" "vacant-mkboard ~/trydosc" "${sysop_env[@]}"
tail -1 "$work/out" | sed 's/^ *//' > "$work/printed"
(cd "$home" && env -i "${sysop_env[@]}" sh "$work/printed" > /dev/null) ||
  fail "the line vacant-mkboard prints fails: $(cat "$work/printed")"

# DOSBox itself runs VACANT.BAT as the README's one line has it (INSCRIBE is
# not there: the batch file's lines fail, and "exit" must still come).
dosbox_line="$(shown | grep '^dosbox .*call vacant\.bat' | head -1)"
if command -v dosbox > /dev/null; then
  paste_lines "$home" "$dosbox_line" "${sysop_env[@]}" SDL_VIDEODRIVER=dummy \
    SDL_AUDIODRIVER=dummy
elif [ "${CI:-}" = "true" ]; then
  fail "dosbox is missing (scripts/setup.sh installs it)"
else
  echo "docs: dosbox is missing, its line not run (scripts/setup.sh installs it)"
  printf '%s\n' "$dosbox_line" >> "$ran"
fi

# The DOS build (scripts/build-dos.sh's VACANT.EXE) copied beside the board
# as README shows, then run in DOSBox on its own line and from the event
# batch file README shows, both of which must write VACANT.BAT. Without
# VACANT.EXE or DOSBox: a failure in CI, elsewhere not run.
copy_line="$(shown | grep '^cp build-dos/programs/VACANT.EXE ' | head -1)"
dos_line="$(shown | grep '^dosbox .*vacant /auto' | head -1)"
event_block="$(awk '/^```bat$/ { inside = 1; block = ""; next }
       /^```/ { if (inside && found) { printf "%s", block; exit } inside = 0; found = 0 }
       inside && NF { block = block $0 "\n"; if ($0 == "CALL VACANT.BAT") found = 1 }' \
  "$source_dir/README.md")"
[ -n "$copy_line" ] && [ -n "$dos_line" ] && [ -n "$event_block" ] ||
  fail "README no longer shows VACANT.EXE copied beside the board, run in DOSBox, and its event batch file"
board="$home/dosc/wc30"
if [ -f "$source_dir/build-dos/programs/VACANT.EXE" ] && command -v dosbox > /dev/null; then
  paste_lines "$source_dir" "$copy_line" PATH=/usr/bin:/bin
  rm -f "$board/VACANT.BAT"
  paste_lines "$home" "$dos_line" "${sysop_env[@]}" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
  [ -f "$board/VACANT.BAT" ] || fail "VACANT.EXE in DOSBox wrote no VACANT.BAT: $dos_line"
  rm -f "$board/VACANT.BAT"
  sed 's/$/\r/' <<< "$event_block" > "$home/dosc/EVENT.BAT"
  (cd "$home" && timeout -k 5 120 env -i "${sysop_env[@]}" SDL_VIDEODRIVER=dummy \
    SDL_AUDIODRIVER=dummy dosbox -c "mount c $home/dosc" -c "c:" -c "call EVENT.BAT" -c exit \
    < /dev/null) > "$work/out" 2>&1 || { cat "$work/out"; fail "DOSBox failed on the event batch file"; }
  [ -f "$board/VACANT.BAT" ] && [ ! -e "$board/EVENT.LOG" ] ||
    fail "the event batch file README shows made no VACANT.BAT"
  printf '%s\n' "$event_block" >> "$ran"
elif [ "${CI:-}" = "true" ]; then
  fail "build-dos/programs/VACANT.EXE or dosbox is missing (scripts/test.sh builds and installs them)"
else
  echo "docs: build-dos/programs/VACANT.EXE or dosbox is missing, the DOS lines not run"
  printf '%s\n' "$copy_line" "$dos_line" "$event_block" >> "$ran"
fi

# Uninstalling what cmake --install put in place leaves nothing of it. The
# manifest names the files without DESTDIR: they are moved as /usr/local is,
# so that the machine's own are never touched.
sed -i "s|^/usr/local/|$work/root/usr/local/|" "$work/build-run/installed.txt"
if grep -qv "^$work/root/" "$work/build-run/installed.txt"; then
  cat "$work/build-run/installed.txt"
  fail "the list kept for the uninstall names files outside /usr/local"
fi
paste_lines "$source_dir" "$(readme_block "sudo xargs")" PATH=/usr/bin:/bin
left="$(cd "$work/root" && find . -path '*vacant*')"
[ -z "$left" ] || fail "the uninstall line leaves: $left"

# Shown elsewhere and run there: .ci/run runs scripts/test.sh,
# scripts/test-windows.sh (which runs scripts/package-windows.sh and the
# Windows builds) and both benchmark lines; tests/dos/dos_zip_test.sh runs
# scripts/package-dos.sh; the cmd lines are Windows' own.
elsewhere() {
  case "$1" in
    scripts/test.sh | scripts/test-windows.sh | scripts/package-windows.sh) return 0 ;;
    scripts/package-dos.sh) return 0 ;;
    "cmake -S . -B build-win32 "* | "cmake --build build-win32") return 0 ;;
    "cd /d "* | "set VACANT_DRIVE_C="* | "vacant /PATH") return 0 ;;
    scripts/benchmark.sh | "scripts/benchmark.sh --quick") return 0 ;;
  esac
  return 1
}
missing=""
while IFS= read -r line; do
  grep -qxF "$line" "$ran" && continue
  elsewhere "$line" && continue
  missing+="$line"$'\n'
done < <(shown)
[ -z "$missing" ] || fail "shown but run by no test:"$'\n'"$missing"
echo "docs: every command shown is run"
