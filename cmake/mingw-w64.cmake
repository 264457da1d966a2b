# Cross-building for Windows with Debian's MinGW-w64, for the architecture
# that VACANT_MINGW_ARCH names (x86_64 unless set; mingw-w64-i686.cmake and
# mingw-w64-x86_64.cmake set it). Tests run under Wine.
if(NOT VACANT_MINGW_ARCH)
  set(VACANT_MINGW_ARCH x86_64)
endif()
set(triplet ${VACANT_MINGW_ARCH}-w64-mingw32)
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${VACANT_MINGW_ARCH})
# The win32 thread model: the programs start no threads, and the POSIX
# model's winpthreads calls GetTickCount64, which Windows XP lacks.
set(CMAKE_C_COMPILER ${triplet}-gcc-win32)
set(CMAKE_CXX_COMPILER ${triplet}-g++-win32)
set(CMAKE_RC_COMPILER ${triplet}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# The oldest Windows of each architecture: XP (5.1) for 32-bit, XP x64 and
# Server 2003 (5.2) for 64-bit. The headers hide what came later, and the PE
# header says so, so an older system refuses the program at once instead of
# failing on a missing import.
if(VACANT_MINGW_ARCH STREQUAL "i686")
  set(windows_major 5)
  set(windows_minor 1)
else()
  set(windows_major 5)
  set(windows_minor 2)
endif()
set(CMAKE_C_FLAGS_INIT "-D_WIN32_WINNT=0x050${windows_minor}")
set(CMAKE_CXX_FLAGS_INIT "-D_WIN32_WINNT=0x050${windows_minor}")
# Static: a runtime DLL missing from the Wine prefix would only show as a
# silent exit status, and a sysop copies one file.
set(CMAKE_EXE_LINKER_FLAGS_INIT
    "-static -Wl,--major-subsystem-version,${windows_major},--minor-subsystem-version,${windows_minor},--major-os-version,${windows_major},--minor-os-version,${windows_minor}")
# Every .exe, in tests and at test discovery, runs under Wine with a prefix of
# the build's own (WINEPREFIX given at configure time) and no Wine chatter,
# through tests/windows/wine_run.sh. A prefix made for the 32-bit build is a
# 32-bit Windows.
set(VACANT_WINEPREFIX "" CACHE PATH "Wine prefix for running the built programs")
if(VACANT_MINGW_ARCH STREQUAL "i686")
  set(wine_arch WINEARCH=win32)
else()
  set(wine_arch WINEARCH=win64)
endif()
set(wine_run ${CMAKE_CURRENT_LIST_DIR}/../tests/windows/wine_run.sh)
if(VACANT_WINEPREFIX)
  set(CMAKE_CROSSCOMPILING_EMULATOR
      env WINEPREFIX=${VACANT_WINEPREFIX} ${wine_arch} WINEDEBUG=-all ${wine_run})
else()
  set(CMAKE_CROSSCOMPILING_EMULATOR env ${wine_arch} WINEDEBUG=-all ${wine_run})
endif()
