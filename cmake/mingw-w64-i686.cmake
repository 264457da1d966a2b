# Cross-building for 32-bit Windows with Debian's MinGW-w64 (i686-w64-mingw32).
set(VACANT_MINGW_ARCH i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
