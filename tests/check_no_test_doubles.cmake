# Fails when the program holds a function or object of the test-support
# library (the fake platform, the writer of sample boards): the program links
# only what it runs.
#   cmake -DNM=<nm> -DPROGRAM=<vacant> -DDOUBLES=<libvacant_test_support.a> -P tests/check_no_test_doubles.cmake
execute_process(COMMAND "${NM}" --defined-only "${DOUBLES}" OUTPUT_VARIABLE doubles
                RESULT_VARIABLE doubles_result)
execute_process(COMMAND "${NM}" --defined-only "${PROGRAM}" OUTPUT_VARIABLE program
                RESULT_VARIABLE program_result)
if(NOT doubles_result EQUAL 0 OR NOT program_result EQUAL 0)
  message(FATAL_ERROR "${NM} could not list the symbols of ${DOUBLES} or ${PROGRAM}")
endif()

# The library's own strong definitions (T text, D data, B bss, R read-only);
# inline and template code (weak, W and V) may stand in both.
string(REGEX MATCHALL "[0-9a-f]+ [TDBR] [^\n]+" defined "${doubles}")
set(symbols "")
foreach(line ${defined})
  string(REGEX REPLACE "^[0-9a-f]+ [TDBR] " "" symbol "${line}")
  list(APPEND symbols "${symbol}")
endforeach()
list(LENGTH symbols count)
if(count EQUAL 0)
  message(FATAL_ERROR "no symbols found in ${DOUBLES}")
endif()

string(REGEX MATCHALL "[0-9a-f]+ [A-Za-z] [^\n]+" linked "${program}")
set(found "")
foreach(line ${linked})
  string(REGEX REPLACE "^[0-9a-f]+ [A-Za-z] " "" symbol "${line}")
  list(FIND symbols "${symbol}" at)
  if(NOT at EQUAL -1)
    list(APPEND found "${symbol}")
  endif()
endforeach()
if(found)
  list(JOIN found "\n  " text)
  message(FATAL_ERROR "${PROGRAM} links test doubles:\n  ${text}")
endif()
message(STATUS "${PROGRAM} holds none of the ${count} symbols of ${DOUBLES}")
