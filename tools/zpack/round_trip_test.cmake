# zpack round trip: files → container → list → extract → same files; file → LZHUF → same file.
# Run with -DZPACK=<zpack> -DWORK=<scratch folder>.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/in/pictures/small ${WORK}/out)
file(WRITE ${WORK}/in/pictures/Main.bmp "main picture bytes")
file(WRITE ${WORK}/in/pictures/small/icon.bmp "icon")
file(WRITE ${WORK}/in/pictures/empty.txt "")
string(REPEAT "Zentova point of sale. " 500 long_text)
file(WRITE ${WORK}/in/notes.txt "${long_text}")

function(run)
  execute_process(COMMAND ${ZPACK} ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE error)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "zpack ${ARGN} failed (${result}): ${error}")
  endif()
  set(output "${output}" PARENT_SCOPE)
endfunction()

function(same a b)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${a} ${b} RESULT_VARIABLE different)
  if(different)
    message(FATAL_ERROR "${a} and ${b} differ")
  endif()
endfunction()

run(create -k resource ${WORK}/Test.refc ${WORK}/in/pictures ${WORK}/in/notes.txt)
run(list --key resource ${WORK}/Test.refc)
set(expected "Main.bmp\t18\nempty.txt\t0\nsmall\\icon.bmp\t4\nnotes.txt\t11500\n")
if(NOT output STREQUAL expected)
  message(FATAL_ERROR "list gave:\n${output}\nexpected:\n${expected}")
endif()
run(extract -k resource -o ${WORK}/out ${WORK}/Test.refc)
same(${WORK}/in/pictures/Main.bmp ${WORK}/out/Main.bmp)
same(${WORK}/in/pictures/small/icon.bmp ${WORK}/out/small/icon.bmp)
same(${WORK}/in/pictures/empty.txt ${WORK}/out/empty.txt)
same(${WORK}/in/notes.txt ${WORK}/out/notes.txt)

# The wrong key gives scrambled content, not the original.
execute_process(COMMAND ${ZPACK} extract -k package -o ${WORK}/wrong ${WORK}/Test.refc notes.txt RESULT_VARIABLE result
                OUTPUT_QUIET ERROR_QUIET)
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/in/notes.txt ${WORK}/wrong/notes.txt
                RESULT_VARIABLE different)
if(result EQUAL 0 AND NOT different)
  message(FATAL_ERROR "extracting with the wrong key gave the original")
endif()

# An unknown entry is an error naming it.
execute_process(COMMAND ${ZPACK} extract -k resource -o ${WORK}/out ${WORK}/Test.refc missing.bmp
                RESULT_VARIABLE result ERROR_VARIABLE error OUTPUT_QUIET)
if(NOT result EQUAL 1 OR NOT error MATCHES "Invalid Filename: 'missing.bmp'")
  message(FATAL_ERROR "unknown entry: ${result} ${error}")
endif()

run(compress ${WORK}/in/notes.txt ${WORK}/notes.lzh)
run(decompress ${WORK}/notes.lzh ${WORK}/notes.back)
same(${WORK}/in/notes.txt ${WORK}/notes.back)
file(SIZE ${WORK}/notes.lzh packed_size)
if(packed_size GREATER 2000)
  message(FATAL_ERROR "repetitive text packed to ${packed_size} bytes")
endif()

execute_process(COMMAND ${ZPACK} --help RESULT_VARIABLE result OUTPUT_VARIABLE output)
if(NOT result EQUAL 0 OR NOT output MATCHES "Usage: zpack COMMAND")
  message(FATAL_ERROR "--help failed")
endif()
execute_process(COMMAND ${ZPACK} frobnicate RESULT_VARIABLE result OUTPUT_QUIET ERROR_QUIET)
if(NOT result EQUAL 2)
  message(FATAL_ERROR "an unknown command should exit with 2, not ${result}")
endif()
file(REMOVE_RECURSE ${WORK})
