# Fails when a file under src/ includes a file on its own floor's level in
# another folder, or on a higher floor. The floors, lowest first:
#   platform  <-  dosfile, farstore  <-  run  <-  wildcat, output  <-  driver
# Inside platform/, the shared files include neither a host folder (posix/,
# windows/, dos/) nor the fake, except host.h, which picks the host. The test
# doubles (platform/fake/, wildcat/board_writer) go into the test-support
# library, so no file of the program includes them.
#   cmake -DSOURCE_DIR=<repo> -P tests/check_floors.cmake
set(floor_platform 0)
set(floor_dosfile 1)
set(floor_farstore 1)
set(floor_run 2)
set(floor_wildcat 3)
set(floor_output 3)
set(floor_driver 4)

file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}/src" "${SOURCE_DIR}/src/*.h" "${SOURCE_DIR}/src/*.cc")
set(test_doubles "^(platform/fake/|wildcat/board_writer\\.)")
set(faults "")
foreach(source ${sources})
  string(REGEX MATCH "^[^/]+" folder "${source}")
  if(NOT DEFINED floor_${folder})
    list(APPEND faults "${source}: folder ${folder} has no floor")
    continue()
  endif()
  file(STRINGS "${SOURCE_DIR}/src/${source}" lines REGEX "^#include \"")
  foreach(line ${lines})
    string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" included "${line}")
    string(REGEX MATCH "^[^/]+" target "${included}")
    if(included MATCHES "${test_doubles}" AND NOT source MATCHES "${test_doubles}")
      list(APPEND faults "${source}: includes ${included}, a test double")
    endif()
    if(NOT DEFINED floor_${target})
      list(APPEND faults "${source}: includes ${included}, which is in no floor")
    elseif(target STREQUAL folder)
      if(folder STREQUAL "platform" AND included MATCHES "^platform/(posix|windows|dos|fake)/")
        string(REGEX MATCH "^platform/(posix|windows|dos|fake)/" own_part "${source}")
        string(REGEX MATCH "^platform/(posix|windows|dos|fake)/" included_part "${included}")
        if(NOT source STREQUAL "platform/host.h" AND NOT own_part STREQUAL included_part)
          list(APPEND faults "${source}: includes ${included}, another host's file")
        endif()
      endif()
    elseif(NOT floor_${target} LESS floor_${folder})
      list(APPEND faults "${source}: includes ${included}, on floor ${target}, not below ${folder}")
    endif()
  endforeach()
endforeach()

if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "Includes that climb the floors:\n  ${text}")
endif()
list(LENGTH sources count)
message(STATUS "${count} files under src/ include only lower floors")
