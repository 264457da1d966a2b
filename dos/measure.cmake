# Measures a DOS program the build made: its bytes, held to at most MAX, and
# the conventional memory DOS must give it to start (the MZ header's load
# image and minimum allocation, and the PSP); the payload itself runs above
# 1 MB.
#   cmake -DEXE=<file> -DMAX=<bytes> -P dos/measure.cmake
file(SIZE ${EXE} bytes)
file(READ ${EXE} header LIMIT 12 HEX)
macro(word offset out)
  math(EXPR at "${offset} * 2")
  string(SUBSTRING "${header}" ${at} 2 low)
  math(EXPR at "${at} + 2")
  string(SUBSTRING "${header}" ${at} 2 high)
  math(EXPR ${out} "0x${high}${low}")
endmacro()
word(2 last_page)
word(4 pages)
word(8 header_paragraphs)
word(10 min_paragraphs)
if(last_page EQUAL 0)
  set(last_page 512)
endif()
math(EXPR image "(${pages} - 1) * 512 + ${last_page} - ${header_paragraphs} * 16")
math(EXPR needed "256 + ${image} + ${min_paragraphs} * 16")
math(EXPR needed_kb "(${needed} + 1023) / 1024")
get_filename_component(name ${EXE} NAME)
message(STATUS "${name}: ${bytes} bytes (at most ${MAX}); starts with ${needed_kb} KB of "
               "conventional memory free")
if(bytes GREATER MAX)
  message(FATAL_ERROR "${name} is ${bytes} bytes, more than its ${MAX}")
endif()
