# Joins a linked payload to the loader with mkexe: the memory size (image and
# bss), the entry and the stack size come from the payload's symbols.
execute_process(COMMAND ${NM} ${ELF} OUTPUT_VARIABLE symbols COMMAND_ERROR_IS_FATAL ANY)
foreach(name __memory_end _start __stack_bytes)
  if(NOT symbols MATCHES "([0-9a-f]+) [A-Za-z] ${name}\n")
    message(FATAL_ERROR "${ELF} has no symbol ${name}")
  endif()
  set(${name} 0x${CMAKE_MATCH_1})
endforeach()
execute_process(COMMAND ${MKEXE} ${STUB} ${LOW} ${HIGH} ${__memory_end} ${_start} ${__stack_bytes}
                        ${OUT} COMMAND_ERROR_IS_FATAL ANY)
