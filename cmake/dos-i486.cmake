# DOS programs: flat 32-bit code for the 486 (no cmov, no endbr32 or other
# CET instructions), run by the project's own loader (dos/loader.asm). The
# host's g++ builds them with -m32 against the C++ run-time that
# scripts/build-dos.sh rebuilt into VACANT_DOS_RUNTIME; no outside libc.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i486)
set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VACANT_DOS_RUNTIME)
if(NOT VACANT_DOS_RUNTIME)
  message(FATAL_ERROR "VACANT_DOS_RUNTIME names the run-time that scripts/build-dos.sh rebuilds")
endif()
set(VACANT_DOS_FLAGS
    "-m32 -march=i486 -fcf-protection=none -fno-pic -fno-pie -fno-stack-protector -ffunction-sections -fdata-sections -isystem ${VACANT_DOS_RUNTIME}/include")
set(CMAKE_C_FLAGS_INIT "${VACANT_DOS_FLAGS}")
set(CMAKE_CXX_FLAGS_INIT "${VACANT_DOS_FLAGS}")
# One flat image, code and data alike writable: ld need not warn of it.
set(CMAKE_EXE_LINKER_FLAGS_INIT
    "-m32 -nostdlib -static -no-pie -Wl,--gc-sections -Wl,--build-id=none -Wl,--no-warn-rwx-segments")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
