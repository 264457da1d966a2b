#!/usr/bin/env bash
# Builds the project's DOS programs into build-dos/ (or the directory given
# as $1): installs what is missing from Debian (NASM, the 32-bit g++, the
# source of GCC's own run-time for the g++ in use), rebuilds that run-time
# for the 486 without CET and with one thread (libdosrt.a), then builds the
# small C library, the loader and the programs with cmake/dos-i486.cmake.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
. "$root/scripts/packages.sh"
dir="${1:-$root/build-dos}"
mkdir -p "$dir"
dir="$(cd "$dir" && pwd)"

# The run-time's headers and its sources must be the same release, or the
# two disagree: the source package of the major version g++ is.
major="$(g++ -dumpversion | cut -d. -f1)"
install_missing cmake ninja-build g++ nasm g++-multilib "gcc-$major-source"

runtime="$dir/runtime"
# Rebuilt when this script, our configuration headers or the compiler change.
stamp="$(cat "$0" "$root"/dos/runtime/* | sha1sum | cut -d' ' -f1) $(g++ --version | head -1)"
if [ ! -f "$runtime/libdosrt.a" ] || [ "$(cat "$runtime/stamp" 2>/dev/null)" != "$stamp" ]; then
  started=$(date +%s%N)
  rm -rf "$runtime"
  mkdir -p "$runtime/src" "$runtime/include/bits" "$runtime/obj"
  tar -xJf /usr/src/gcc-"$major"/gcc-*.tar.xz -C "$runtime/src" --strip-components=1 \
    --wildcards '*/libgcc/*' '*/libstdc++-v3/libsupc++/*' '*/libstdc++-v3/src/c++98/*' \
    '*/libstdc++-v3/src/c++11/*' '*/include/*' '*/gcc/tsystem.h'
  src="$runtime/src"
  # The 32-bit configuration of the installed headers, without threads or
  # thread-local storage: the unwinder's and the exception globals' TLS
  # would go through %gs, which no descriptor of the loader gives.
  config="$(ls /usr/include/x86_64-linux-gnu/c++/"$major"/32/bits/c++config.h)"
  sed -e 's/^#define _GLIBCXX_HAVE_TLS 1/#undef _GLIBCXX_HAVE_TLS/' \
      -e 's/^#define _GLIBCXX_HAS_GTHREADS 1/#undef _GLIBCXX_HAS_GTHREADS/' \
      -e 's/^#define _GLIBCXX_USE_NLS 1/#undef _GLIBCXX_USE_NLS/' \
      "$config" > "$runtime/include/bits/c++config.h"
  cp "$root/dos/runtime/cxx-gthr-default.h" "$runtime/include/bits/gthr-default.h"
  cp "$src/libgcc/unwind-generic.h" "$runtime/include/unwind.h"
  common=(-m32 -march=i486 -fcf-protection=none -O2 -fno-pic -fno-pie -fno-stack-protector
          -ffunction-sections -fdata-sections -fexceptions -isystem "$runtime/include")
  gcc_flags=("${common[@]}" -fbuilding-libgcc -DIN_GCC -DIN_LIBGCC2 -Dinhibit_libc
             -I"$root/dos/runtime" -I"$src/libgcc" -I"$src/gcc" -I"$src/include")
  cxx_flags=("${common[@]}" -std=gnu++17 -D_GLIBCXX_USE_CXX11_ABI=1 -I"$src/libstdc++-v3/libsupc++"
             -I"$src/libgcc")
  jobs=()
  for f in unwind-dw2 unwind-dw2-fde unwind-c; do
    jobs+=("gcc ${gcc_flags[*]} -c $src/libgcc/$f.c -o $runtime/obj/$f.o")
  done
  for f in udivdi3 divdi3 umoddi3 moddi3 udivmoddi4 popcountsi2 clzsi2 ctzsi2 ffssi2; do
    jobs+=("gcc ${gcc_flags[*]} -DL_$f -c $src/libgcc/libgcc2.c -o $runtime/obj/_$f.o")
  done
  for f in "$src"/libstdc++-v3/libsupc++/*.cc; do
    case "$(basename "$f")" in
      # ARM's, transactional memory's and the threaded ones; the terminate
      # handler that prints through stdio is the C library's own.
      atexit_arm.cc|eh_arm.cc|eh_tm.cc|atexit_thread.cc|vterminate.cc|vtv_stubs.cc) continue ;;
    esac
    jobs+=("g++ ${cxx_flags[*]} -c $f -o $runtime/obj/$(basename "$f" .cc).o")
  done
 # Of libstdc++ itself, the exceptions that its headers throw, and the
  # balancing of std::map's tree.
  for f in c++11/functexcept c++11/cow-stdexcept c++11/cow-string-inst c++11/snprintf_lite \
           c++98/stdexcept c++98/tree; do
    std=gnu++17
    [ "${f%%/*}" = "c++98" ] && std=gnu++98
    jobs+=("g++ ${cxx_flags[*]} -std=$std -c $src/libstdc++-v3/src/$f.cc -o $runtime/obj/${f#*/}.o")
  done
  printf '%s\n' "${jobs[@]}" | xargs -P "$(nproc)" -I{} sh -c '{}'
  ar rcs "$runtime/libdosrt.a" "$runtime"/obj/*.o
  echo "$stamp" > "$runtime/stamp"
  echo "build-dos: run-time rebuilt ($(ls "$runtime"/obj/*.o | wc -l) objects) in" \
       "$(( ($(date +%s%N) - started) / 1000000 )) ms"
fi

cmake -S "$root/dos" -B "$dir/programs" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/dos-i486.cmake" -DVACANT_DOS_RUNTIME="$runtime" > /dev/null
cmake --build "$dir/programs"
