#!/usr/bin/env bash
# Installs from Debian's packages what VACANT needs, skipping whatever the
# machine already has.
#   scripts/setup.sh --run   building the program and the board tool: CMake, Ninja, g++
#   scripts/setup.sh         also the tests, fuzzing and benchmarks: GoogleTest, Google
#                            Benchmark, clang with its sanitizer and fuzzer runtime,
#                            clang-format, tmux, DOSBox, NASM, strace and the Debian
#                            packaging tools with lintian
set -euo pipefail

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
updated=""
have_pkg() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }
install_missing() {
  local need=()
  for pkg in "$@"; do have_pkg "$pkg" || need+=("$pkg"); done
  [ ${#need[@]} -gt 0 ] || return 0
  echo "setup: installing ${need[*]}"
  if [ -z "$updated" ]; then
    $SUDO apt-get update -qq
    updated=1
  fi
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${need[@]}"
}

install_missing cmake ninja-build g++
[ "${1:-}" = "--run" ] && exit 0

install_missing libgtest-dev libbenchmark-dev clang clang-format tmux dosbox nasm strace dpkg-dev lintian
# The sanitizer and libFuzzer runtime of whichever clang this release has.
clang_major="$(clang --version | sed -n 's/.*clang version \([0-9][0-9]*\).*/\1/p' | head -1)"
runtime="libclang-rt-${clang_major}-dev"
if ! have_pkg "$runtime" && ! apt-cache show "$runtime" > /dev/null 2>&1; then
  runtime="libclang-rt-dev"
fi
install_missing "$runtime"
