#!/usr/bin/env bash
# Builds the benchmarks into build-bench/ and runs them: a whole run on a
# board of 100,000 records beside the pread and cat floors, the sort alone,
# and peak memory. Options after the script go to Google Benchmark, e.g.
#   scripts/benchmark.sh --benchmark_filter=Sort
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/build.sh" "$root/build-bench" -DVACANT_BENCHMARKS=ON -DVACANT_TESTS=OFF
exec "$root/build-bench/bench/vacant_benchmark" --benchmark_repetitions=10 \
  --benchmark_report_aggregates_only=true "$@"
