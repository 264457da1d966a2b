#!/usr/bin/env bash
# Times whole processes on generated boards and says which goal each figure
# meets. For each board (10,000, 100,000 and 1,000,000 records of 400 bytes,
# 1,000,000 of 145 bytes; 0, 1,000 and 13,048 of them without a description):
# "vacant /PATH > /dev/null" beside "cat ALLFILES.DAT > /dev/null" and the
# floor (bench/floor_scan.cc: read() in 1 MiB blocks, each record copied into
# a buffer, the same selection), medians of hyperfine's runs with a warm
# cache, as vacant/cat, vacant/floor and floor/cat. Then the system calls of
# the 100,000-record run (strace -c -f), its peak memory beside an empty C++
# program linked the same way, the same run with 0.2 ms added to every pread
# (a network share, by strace's fault injection), the instructions per record
# of the scan alone when valgrind is installed (callgrind, 1,000,000 records;
# 100,000 with --quick), and the sort alone (Google Benchmark). When Wine and
# MinGW-w64 are there, the Windows build (build-bench-win64/) under Wine on
# the 100,000- and 1,000,000-record boards: "VACANT.EXE /PATH" beside the
# floor built for Windows (1 MiB ReadFile blocks), both through Wine's 64-bit
# loader with a warm Wine server, as vacant/floor. When DOSBox and the DOS
# build (scripts/build-dos.sh) are there, VACANT.EXE in DOSBox beside this
# build on boards of 1,000 and 10,000 records.
#   scripts/benchmark.sh           everything (a few minutes)
#   scripts/benchmark.sh --quick   the 10,000- and 100,000-record boards only
# BENCH_DIR sets where the boards are written (default: a new folder in /tmp).
# Every run waits for VACANT.RPT and its folder to reach the disk: on a disk
# that wait is part of each wall time, on a tmpfs (BENCH_DIR=/dev/shm/...) it
# is nothing, and the CPU column is the same on both.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
. "$root/scripts/packages.sh"
install_missing hyperfine strace
cmake -S "$root" -B "$root/build-bench" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DVACANT_BENCHMARKS=ON -DVACANT_TESTS=OFF > /dev/null
cmake --build "$root/build-bench" --target bench_all > /dev/null
bin="$root/build-bench/bench"
vacant="$root/build-bench/vacant"

work="${BENCH_DIR:-$(mktemp -d /tmp/vacant-bench-XXXXXX)}"
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT
board="$work/board"

shapes=("10000 400" "100000 400" "1000000 400" "1000000 145")
[ "${1:-}" = "--quick" ] && shapes=("10000 400" "100000 400")

make_board() {  # RECORDS LENGTH SELECTED
  rm -rf "$board" && mkdir -p "$board"
  "$bin/vacant_bench_board" "$board" "$1" "$2" "$3"
  cat "$board/ALLFILES.DAT" > /dev/null  # a warm cache for every figure
}

program="$vacant"

median_ms() {  # CSV_FILE ROW (1-based data row): hyperfine's median in ms
  awk -F, -v row="$2" 'NR == row + 1 { printf "%.2f", $4 * 1000 }' "$1"
}
cpu_ms() {  # CSV_FILE ROW: hyperfine's mean user + system time in ms
  awk -F, -v row="$2" 'NR == row + 1 { printf "%.2f", ($5 + $6) * 1000 }' "$1"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
verdict() {  # VALUE LIMIT
  awk -v v="$1" -v l="$2" 'BEGIN { if (v <= l) print "met"; else printf "MISSED by %.2f\n", v - l }'
}

echo
# Wall time, as the goals are set; CPU time (user + system) beside it, since
# a run's wall time also holds the wait for VACANT.RPT to reach the disk.
printf "%-22s %9s %9s %9s %8s %8s %8s %8s  %s\n" "board (records x bytes," "vacant" "cat" \
  "floor" "v/cat" "v/floor" "f/cat" "cpu v/c" "goal"
printf "%-22s %9s %9s %9s\n" " selected)" "ms" "ms" "ms"
for shape in "${shapes[@]}"; do
  read -r records length <<< "$shape"
  for selected in 0 1000 13048; do
    make_board "$records" "$length" "$selected"
    runs=20
    [ "$records" -ge 1000000 ] && runs=8
    (cd "$board" && hyperfine -N -i --warmup 2 --runs "$runs" --export-csv "$work/t.csv" \
      "$program /PATH" "cat ALLFILES.DAT" "$bin/vacant_floor_scan ALLFILES.DAT FILEAREA.DAT" \
      > /dev/null 2>&1)
    v=$(median_ms "$work/t.csv" 1)
    c=$(median_ms "$work/t.csv" 2)
    f=$(median_ms "$work/t.csv" 3)
    goal=""
    if [ "$selected" = 13048 ] && [ "$length" = 400 ]; then
      [ "$records" = 100000 ] && goal="at most 2.0 x cat: $(verdict "$(ratio "$v" "$c")" 2.0)"
      [ "$records" = 1000000 ] && goal="at most 1.5 x cat: $(verdict "$(ratio "$v" "$c")" 1.5)"
    fi
    cpu=$(ratio "$(cpu_ms "$work/t.csv" 1)" "$(cpu_ms "$work/t.csv" 2)")
    printf "%-22s %9s %9s %9s %8s %8s %8s %8s  %s\n" "$records x $length, $selected" "$v" "$c" \
      "$f" "$(ratio "$v" "$c")" "$(ratio "$v" "$f")" "$(ratio "$f" "$c")" "$cpu" "$goal"
  done
done

# The Windows build under Wine beside the floor built for Windows: each run
# starts Wine, so both figures hold its start.
if command -v wine > /dev/null && command -v wineserver > /dev/null &&
  command -v x86_64-w64-mingw32-g++ > /dev/null; then
  windows_build="$root/build-bench-win64"
  cmake -S "$root" -B "$windows_build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" -DVACANT_TESTS=OFF > /dev/null
  cmake --build "$windows_build" --target vacant > /dev/null
  x86_64-w64-mingw32-g++ -O2 -std=c++20 -static-libstdc++ -static-libgcc \
    -o "$windows_build/vacant_floor_scan.exe" "$root/bench/floor_scan.cc"
  loader=/usr/lib/wine/wine64
  [ -x "$loader" ] || loader=wine
  export WINEPREFIX="${WINEPREFIX:-$windows_build/wineprefix}" WINEARCH=win64 WINEDEBUG=-all
  mkdir -p "$WINEPREFIX"
  wineboot -i > /dev/null 2>&1 || true
  timeout 300 wineserver -w || true
  wineserver -p
  echo
  printf "%-22s %9s %9s %8s  %s\n" "Windows build, Wine" "vacant" "floor" "v/floor" "goal"
  printf "%-22s %9s %9s\n" "(records x bytes, sel.)" "ms" "ms"
  windows_shapes=(100000 1000000)
  [ "${1:-}" = "--quick" ] && windows_shapes=(100000)
  for records in "${windows_shapes[@]}"; do
    make_board "$records" 400 13048
    runs=20
    [ "$records" -ge 1000000 ] && runs=8
    (cd "$board" && hyperfine -N -i --warmup 2 --runs "$runs" --export-csv "$work/w.csv" \
      "$loader $windows_build/vacant.exe /PATH" \
      "$loader $windows_build/vacant_floor_scan.exe ALLFILES.DAT FILEAREA.DAT" > /dev/null 2>&1)
    v=$(median_ms "$work/w.csv" 1)
    f=$(median_ms "$work/w.csv" 2)
    printf "%-22s %9s %9s %8s  %s\n" "$records x 400, 13048" "$v" "$f" "$(ratio "$v" "$f")" \
      "at most 1.5 x floor: $(verdict "$(ratio "$v" "$f")" 1.5)"
  done
  wineserver -k 2> /dev/null || true
else
  echo
  echo "Windows build under Wine: not timed (Wine or MinGW-w64 is not installed)"
fi

# The DOS build in DOSBox (headless, cycles=max) beside this build on the
# same board: a session that runs VACANT.EXE /PATH less an empty session is
# the program's own time, its loader's start and the second it shows the
# sort's end included.
dos_program="${VACANT_DOS_BUILD_DIR:-$root/build-dos}/programs/VACANT.EXE"
if command -v dosbox > /dev/null && [ -f "$dos_program" ]; then
  echo
  printf "%-22s %9s %9s %9s %9s  %s\n" "DOS build, DOSBox" "session" "empty" "VACANT" "vacant" \
    "DOSBox/this build"
  printf "%-22s %9s %9s %9s %9s\n" "(records, selected)" "ms" "ms" "ms" "ms"
  for records in 1000 10000; do
    dos_board="$work/dos"
    rm -rf "$dos_board"
    "$root/build-bench/vacant-mkboard" --records "$records" --undescribed $((records / 2)) \
      "$dos_board/c" > /dev/null
    cp "$dos_program" "$dos_board/c/wc30/VACANT.EXE"
    printf '@ECHO OFF\r\nCD \\WC30\r\nVACANT.EXE /PATH > OUT.TXT\r\nCD \\\r\n' > "$dos_board/c/RUN.BAT"
    printf '@ECHO OFF\r\nCD \\WC30\r\nCD \\\r\n' > "$dos_board/c/NONE.BAT"
    printf '[sdl]\noutput=surface\n[cpu]\ncycles=max\n[mixer]\nnosound=true\n[speaker]\npcspeaker=false\n' \
      > "$dos_board/dosbox.conf"
    session() {
      echo "env HOME=$dos_board SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy dosbox -conf" \
        "$dos_board/dosbox.conf -c 'mount c $dos_board/c' -c c: -c 'call $1.BAT' -c exit"
    }
    hyperfine -i --warmup 1 --runs 5 --export-csv "$work/d.csv" "$(session RUN)" \
      "$(session NONE)" > /dev/null 2>&1
    (cd "$dos_board/c/wc30" && hyperfine -N -i --warmup 2 --runs 20 --export-csv "$work/p.csv" \
      "env VACANT_DRIVE_C=$dos_board/c $vacant /PATH" > /dev/null 2>&1)
    d=$(median_ms "$work/d.csv" 1)
    e=$(median_ms "$work/d.csv" 2)
    own=$(awk -v a="$d" -v b="$e" 'BEGIN { printf "%.2f", a - b }')
    p=$(median_ms "$work/p.csv" 1)
    printf "%-22s %9s %9s %9s %9s  %s\n" "$records, $((records / 2))" "$d" "$e" "$own" "$p" \
      "$(ratio "$own" "$p") x"
  done
else
  echo
  echo "DOS build in DOSBox: not timed (DOSBox or build-dos/programs/VACANT.EXE is missing)"
fi

make_board 100000 400 13048
echo
(cd "$board" && strace -c -f -U name,calls -o "$work/calls.txt" "$program" /PATH > /dev/null) || true
calls=$(awk '$1 == "total" { print $2 }' "$work/calls.txt")
preads=$(awk '$1 == "pread64" { print $2 }' "$work/calls.txt")
echo "System calls, 100,000 records, 13,048 selected: $calls ($preads pread64)" \
     "- at most 1,000: $(verdict "$calls" 1000)"

peak=$("$bin/vacant_peak_memory" "$board" "$vacant" /PATH)
empty=$("$bin/vacant_peak_memory" "$board" "$bin/vacant_empty_program")
loaded=$("$bin/vacant_peak_memory" "$board" "$bin/vacant_loaded_program")
extra=$(awk -v p="$peak" -v e="$empty" 'BEGIN { printf "%.2f", (p - e) / 1024 }')
echo "Peak memory: vacant /PATH $peak KiB, empty C++ program linked the same way $empty KiB" \
     "($loaded KiB with libstdc++ loaded)"
echo "  beyond the empty program: $extra MiB - at most 1.50: $(verdict "$extra" 1.5)"

(cd "$board" && hyperfine -N -i --warmup 1 --runs 5 --export-csv "$work/share.csv" \
  "strace -f -qq -o /dev/null -e trace=pread64 -e inject=pread64:delay_exit=200 $program /PATH" \
  "strace -f -qq -o /dev/null -e trace=pread64 $program /PATH" > /dev/null 2>&1)
share=$(median_ms "$work/share.csv" 1)
traced=$(median_ms "$work/share.csv" 2)
echo "Network share (0.2 ms added to each of the $preads preads), 100,000 records:" \
     "$share ms (under strace without the delay: $traced ms) - under 1,000 ms:" \
     "$(verdict "$share" 999.99)"

# Instructions of the scan alone (the read loop, from the first record to the
# last), counted by callgrind: one figure that moves with every change to the
# per-record path, whatever the machine's speed.
if command -v valgrind > /dev/null; then
  counted=1000000
  [ "${1:-}" = "--quick" ] && counted=100000
  make_board "$counted" 400 13048
  scan_instructions() {  # FUNCTION PROGRAM [ARGS...]: the instructions FUNCTION runs
    local function="$1"
    shift
    (cd "$board" && valgrind --tool=callgrind --toggle-collect="$function" \
      --callgrind-out-file="$work/callgrind.out" "$@" > /dev/null 2>&1) || true
    awk '/^(summary|totals):/ { print $2; exit }' "$work/callgrind.out"
  }
  vi=$(scan_instructions '*ScanFileDatabase*' "$program" /PATH)
  fi=$(scan_instructions '*ScanRecords*' "$bin/vacant_floor_scan" ALLFILES.DAT FILEAREA.DAT)
  vr=$(awk -v i="$vi" -v n="$counted" 'BEGIN { printf "%.0f", i / n }')
  fr=$(awk -v i="$fi" -v n="$counted" 'BEGIN { printf "%.0f", i / n }')
  goal=""
  [ "$counted" = 1000000 ] && goal=" - at most 200: $(verdict "$vr" 200)"
  echo "Instructions per record in the scan, $counted records of 400 bytes (callgrind):" \
       "vacant $vr, floor $fr$goal"
else
  echo "Instructions per record in the scan: not counted (valgrind is not installed)"
fi

echo
"$bin/vacant_benchmark" --benchmark_filter=Sort --benchmark_repetitions=5 \
  --benchmark_report_aggregates_only=true 2>/dev/null | grep -E "median|^Benchmark" || true
