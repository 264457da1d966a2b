# Cross-building for 64-bit Windows with Debian's MinGW-w64 (the POSIX thread
# model, g++-mingw-w64-x86-64-posix). Tests run under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Static: a runtime DLL missing from the Wine prefix would only show as a
# silent exit status.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
# Every .exe, in tests and at test discovery, runs under Wine with a prefix of
# the build's own (WINEPREFIX given at configure time) and no Wine chatter.
set(VACANT_WINEPREFIX "" CACHE PATH "Wine prefix for running the built programs")
if(VACANT_WINEPREFIX)
  set(CMAKE_CROSSCOMPILING_EMULATOR
      env WINEPREFIX=${VACANT_WINEPREFIX} WINEDEBUG=-all wine)
else()
  set(CMAKE_CROSSCOMPILING_EMULATOR env WINEDEBUG=-all wine)
endif()
