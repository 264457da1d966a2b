#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build-fuzz/ and runs each of
# them for a bounded time, after replaying its saved crash inputs.
#   scripts/fuzz.sh            every target, FUZZ_SECONDS (default 60) each
#   scripts/fuzz.sh TARGET...  only those (fuzz_run, fuzz_store, fuzz_sort,
#                              fuzz_posix_files)
#   scripts/fuzz.sh --seeds    rewrites the seed corpus in fuzz/corpus/
# FUZZ_BUILD_DIR overrides the build directory; VACANT_SET_UP=1 (set by
# .ci/run) leaves out the installing. Exits non-zero on any
# finding; the input that caused it is kept in the build directory's
# artifacts/ and belongs, once mended, in fuzz/regressions/TARGET/.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dir="${FUZZ_BUILD_DIR:-$root/build-fuzz}"
seconds="${FUZZ_SECONDS:-60}"

[ "${VACANT_SET_UP:-}" = 1 ] || "$root/scripts/setup.sh"
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DVACANT_FUZZ=ON -DVACANT_TESTS=OFF -DVACANT_WERROR=ON > /dev/null
cmake --build "$dir" --target fuzz_all

if [ "${1:-}" = "--seeds" ]; then
  rm -rf "$root/fuzz/corpus"
  "$dir/fuzz/fuzz_make_corpus" "$root/fuzz/corpus"
  echo "fuzz: seeds written to fuzz/corpus"
  exit 0
fi

targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(fuzz_run fuzz_store fuzz_sort fuzz_posix_files)
max_len() { case "$1" in fuzz_run) echo 16384 ;; *) echo 8192 ;; esac; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$dir/artifacts"
failed=()

for target in "${targets[@]}"; do
  bin="$dir/fuzz/$target"
  [ -x "$bin" ] || { echo "fuzz: no target $target" >&2; exit 2; }

  # Inputs that once crashed a target must keep passing.
  regressions="$root/fuzz/regressions/$target"
  if [ -d "$regressions" ] && [ -n "$(ls -A "$regressions")" ]; then
    echo "fuzz: $target: replaying $(find "$regressions" -type f | wc -l) regression inputs"
    if ! "$bin" -rss_limit_mb=2048 -timeout=30 "$regressions"/* > "$work/$target.replay" 2>&1; then
      tail -40 "$work/$target.replay"
      failed+=("$target (regression)")
      continue
    fi
  fi

  # The store's seeds are meant to reach the compaction; say so if they stop.
  if [ "$target" = fuzz_store ]; then
    VACANT_FUZZ_STATS=1 "$bin" "$root/fuzz/corpus/$target"/* > "$work/stats" 2>&1 || true
    if ! grep -Eq "fuzz_store: [0-9]+ puts, [0-9]+ compactions, [1-9][0-9]* made room" "$work/stats"; then
      tail -20 "$work/stats"
      failed+=("fuzz_store (seeds no longer reach compaction)")
    fi
  fi

  # Fuzz from a copy, so that the corpus in the repository stays small.
  mkdir -p "$work/$target"
  cp "$root/fuzz/corpus/$target"/* "$work/$target"/
  echo "fuzz: $target for ${seconds}s"
  if ! "$bin" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=20 \
       -max_len="$(max_len "$target")" -print_final_stats=1 \
       -artifact_prefix="$dir/artifacts/$target-" "$work/$target" > "$work/$target.log" 2>&1; then
    tail -60 "$work/$target.log"
    failed+=("$target")
    continue
  fi
  grep -E "^stat::number_of_executed_units|^stat::peak_rss_mb" "$work/$target.log" |
    sed "s/^/fuzz: $target: /"
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: FINDINGS in: ${failed[*]} (inputs in $dir/artifacts/)" >&2
  exit 1
fi
echo "fuzz: no findings"
