#!/usr/bin/env bash
# Installs from Debian's packages what VACANT needs, skipping whatever the
# machine already has.
#   scripts/setup.sh --run   building the program and the board tool: CMake, Ninja, g++
#   scripts/setup.sh         also the tests, fuzzing and benchmarks: GoogleTest, Google
#                            Benchmark, clang with its sanitizer and fuzzer runtime,
#                            clang-format, tmux, DOSBox, NASM, strace and the Debian
#                            packaging tools with lintian and man (the package's test
#                            asks it for the installed manual page), and zip and unzip
#                            for the DOS download
set -euo pipefail
. "$(dirname "$0")/packages.sh"

install_missing cmake ninja-build g++
[ "${1:-}" = "--run" ] && exit 0

install_missing libgtest-dev libbenchmark-dev clang clang-format tmux dosbox nasm strace dpkg-dev lintian \
  man-db zip unzip
# The sanitizer and libFuzzer runtime of whichever clang this release has.
clang_major="$(clang --version | sed -n 's/.*clang version \([0-9][0-9]*\).*/\1/p' | head -1)"
runtime="libclang-rt-${clang_major}-dev"
if ! have_pkg "$runtime" && ! apt-cache show "$runtime" > /dev/null 2>&1; then
  runtime="libclang-rt-dev"
fi
install_missing "$runtime"
