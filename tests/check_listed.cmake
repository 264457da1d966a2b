# Fails when a source file of src/ or a test file of tests/ is named nowhere
# in CMakeLists.txt or cmake/sources.cmake, whose lists name every file, one
# a line: a file left out would go unbuilt, or its tests unrun, with no error.
#   cmake -DSOURCE_DIR=<repo> -P tests/check_listed.cmake
file(READ "${SOURCE_DIR}/CMakeLists.txt" lists)
file(READ "${SOURCE_DIR}/cmake/sources.cmake" sources)
string(APPEND lists "${sources}")
file(GLOB_RECURSE files RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/src/*.cc"
     "${SOURCE_DIR}/tests/*_test.cc")
set(missing "")
foreach(file ${files})
  string(FIND "${lists}" "${file}\n" at)
  string(FIND "${lists}" "${file})" closing)
  if(at EQUAL -1 AND closing EQUAL -1)
    list(APPEND missing "${file}")
  endif()
endforeach()
if(missing)
  list(JOIN missing "\n  " shown)
  message(FATAL_ERROR "named nowhere in CMakeLists.txt or cmake/sources.cmake:\n  ${shown}")
endif()
