# The layering check on a tiny tree: two libraries (high links low publicly) and high's tests. The
# clean tree passes; each planted violation, alone in a fresh copy, fails the check with the message
# that names it. Run as
#   cmake -DCHECK=<CheckLayering.cmake> -DWORK=<scratch folder> -P CheckLayeringTest.cmake
cmake_minimum_required(VERSION 3.25)

if(NOT CHECK OR NOT WORK)
  message(FATAL_ERROR "CheckLayeringTest: -DCHECK=<CheckLayering.cmake> -DWORK=<folder> needed")
endif()

# The clean tree.
function(write_clean root)
  file(REMOVE_RECURSE "${root}")
  file(WRITE "${root}/low/include/Low/Low.h" "#pragma once\nint Low();\n")
  file(WRITE "${root}/low/src/LowInternal.h" "#pragma once\nint LowInternal();\n")
  file(WRITE "${root}/low/src/Low.cpp" "#include \"Low/Low.h\"\n\n#include <cstdio>\n\n#include \"LowInternal.h\"\n")
  file(WRITE "${root}/high/include/High/High.h" "#pragma once\n#include \"Low/Low.h\"\nint High();\n")
  file(WRITE "${root}/high/src/HighInternal.h" "#pragma once\n")
  file(WRITE "${root}/high/src/High.cpp" "#include \"High/High.h\"\n#include \"HighInternal.h\"\n#include <Low/Low.h>\n")
  # A test sees its library's internals and the public headers of what it declares.
  file(WRITE "${root}/high/tests/HighTest.cpp" "#include \"HighInternal.h\"\n#include \"High/High.h\"\n#include \"Low/Low.h\"\n")
  # A file this configuration does not build (as a benchmark of a sanitizer build).
  file(WRITE "${root}/high/extra/Unbuilt.cpp" "#include \"Nowhere/Nowhere.h\"\n")
endfunction()

# The manifest of the clean tree; `tweak` is CMake code run after it (a planted declaration).
function(write_manifest root tweak)
  set(text "set(CORVANTA_SOURCE_ROOT \"${root}\")\n")
  string(APPEND text "set(CORVANTA_LAYERS \"low;high;high_tests\")\n")
  string(APPEND text "set(CORVANTA_UNDECLARED \"\")\n")
  string(APPEND text "set(CORVANTA_UNBUILT \"${root}/high/extra/Unbuilt.cpp\")\n")
  foreach(lib low high)
    string(APPEND text "set(CORVANTA_LAYER_${lib}_FOLDER \"${root}/${lib}\")\n")
    string(APPEND text "set(CORVANTA_LAYER_${lib}_ROOTS \"${root}/${lib}/include;${root}/${lib}/src\")\n")
    string(APPEND text "set(CORVANTA_LAYER_${lib}_PUBLIC \"${root}/${lib}/include\")\n")
    string(APPEND text "set(CORVANTA_LAYER_${lib}_PRIVATE \"${root}/${lib}/src\")\n")
    string(APPEND text "set(CORVANTA_LAYER_${lib}_SOURCES \"${root}/${lib}/src/${lib}.cpp\")\n")
  endforeach()
  string(APPEND text "set(CORVANTA_LAYER_low_SOURCES \"${root}/low/src/Low.cpp\")\n")
  string(APPEND text "set(CORVANTA_LAYER_high_SOURCES \"${root}/high/src/High.cpp\")\n")
  string(APPEND text "set(CORVANTA_LAYER_low_DEPS \"\")\nset(CORVANTA_LAYER_low_PUBLIC_DEPS \"\")\n")
  string(APPEND text "set(CORVANTA_LAYER_high_DEPS \"low\")\nset(CORVANTA_LAYER_high_PUBLIC_DEPS \"low\")\n")
  string(APPEND text "set(CORVANTA_LAYER_high_tests_FOLDER \"${root}/high\")\n")
  string(APPEND text "set(CORVANTA_LAYER_high_tests_ROOTS \"${root}/high/tests\")\n")
  string(APPEND text "set(CORVANTA_LAYER_high_tests_PUBLIC \"\")\n")
  string(APPEND text "set(CORVANTA_LAYER_high_tests_PRIVATE \"${root}/high/src;${root}/high/tests;/usr/include\")\n")
  string(APPEND text "set(CORVANTA_LAYER_high_tests_DEPS \"high;low\")\nset(CORVANTA_LAYER_high_tests_PUBLIC_DEPS \"\")\n")
  string(APPEND text "set(CORVANTA_LAYER_high_tests_SOURCES \"${root}/high/tests/HighTest.cpp\")\n")
  string(APPEND text "${tweak}\n")
  file(WRITE "${root}/layers.cmake" "${text}")
endfunction()

function(run_check root result output)
  execute_process(COMMAND ${CMAKE_COMMAND} -DMANIFEST=${root}/layers.cmake -P ${CHECK}
                  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(${result} ${code} PARENT_SCOPE)
  set(${output} "${out}${err}" PARENT_SCOPE)
endfunction()

set(failures 0)
macro(fail text)
  message("FAIL: ${text}")
  math(EXPR failures "${failures} + 1")
endmacro()

set(root "${WORK}/clean")
write_clean("${root}")
write_manifest("${root}" "")
run_check("${root}" code out)
if(NOT code EQUAL 0 OR NOT out MATCHES "every include within its declared layers")
  fail("the clean tree does not pass:\n${out}")
endif()

# name | files to plant (relative, ','-separated, may be none) | their text | manifest tweak | the
# expected message
set(plants
  "an upward include through ../|low/src/Reach.cpp|#include \"../../high/include/High/High.h\"\n||low/src/Reach.cpp: \"../../high/include/High/High.h\" leaves the folder of low"
  "an undeclared library|low/src/Up.cpp|#include \"High/High.h\"\n||low/src/Up.cpp: \"High/High.h\" belongs to high, which low does not declare"
  "another library's internal header|high/src/Reach.cpp|#include \"LowInternal.h\"\n||high/src/Reach.cpp: \"LowInternal.h\" is internal to low"
  "another library's src/ on the include path|||list(APPEND CORVANTA_LAYER_high_tests_PRIVATE \"${WORK}/plant/low/src\")|high_tests: its include path holds low/src, outside its folder"
  "a public header including an internal one|high/include/High/Leak.h|#pragma once\n#include \"HighInternal.h\"\n||high/include/High/Leak.h: the public header includes \"HighInternal.h\", which is internal to high"
  "a public header including a private dependency|||set(CORVANTA_LAYER_high_PUBLIC_DEPS \"\")|high/include/High/High.h: the public header includes \"Low/Low.h\" of low, which high links privately"
  "a public dependency no public header includes|||set(CORVANTA_LAYER_high_tests_PUBLIC \"${WORK}/plant/high/tests\")\nset(CORVANTA_LAYER_high_tests_PUBLIC_DEPS \"high\")|high_tests: links high publicly, but none of its public headers includes a header of it"
  "one header path public in two libraries|low/include/High/High.h|#pragma once\n||\"High/High.h\" is a public header of both low and high"
  "one header folder shared by two libraries|low/include/Corvanta/Shared/Low.h,high/include/Corvanta/Shared/High.h|#pragma once\n||Corvanta/Shared/ holds public headers of both low and high"
  "a file no target holds|high/extra/Stray.cpp|// a file of no target\n||high/extra/Stray.cpp: no target of ours holds it"
  "a file compiled by a target it does not belong to|||set(CORVANTA_LAYER_high_tests_SOURCES \"${WORK}/plant/low/src/Low.cpp\")|high_tests: compiles low/src/Low.cpp, a file of low"
  "a target the check was not told of|||set(CORVANTA_UNDECLARED \"rogue\")|rogue: built from our sources but made without corvanta_library"
  "a header of ours that is nowhere|high/src/Missing.cpp|#include \"Nowhere/Nowhere.h\"\n||high/src/Missing.cpp: \"Nowhere/Nowhere.h\" is no header of ours that high can see"
)
set(root "${WORK}/plant")
foreach(plant IN LISTS plants)
  string(REPLACE "|" ";" fields "${plant}")
  list(GET fields 0 name)
  list(GET fields 1 path)
  list(GET fields 2 content)
  list(GET fields 3 tweak)
  list(GET fields 4 expected)
  string(REPLACE "\\n" "\n" content "${content}")
  string(REPLACE "\\n" "\n" tweak "${tweak}")
  write_clean("${root}")
  string(REPLACE "," ";" paths "${path}")
  foreach(one ${paths})
    file(WRITE "${root}/${one}" "${content}")
  endforeach()
  write_manifest("${root}" "${tweak}")
  run_check("${root}" code out)
  string(FIND "${out}" "${expected}" at)
  if(code EQUAL 0)
    fail("${name}: the check passed:\n${out}")
  elseif(at LESS 0)
    fail("${name}: no \"${expected}\" in\n${out}")
  elseif(NOT out MATCHES "CheckLayering: 1 violation")
    fail("${name}: more than the planted violation:\n${out}")
  endif()
endforeach()
file(REMOVE_RECURSE "${WORK}")

list(LENGTH plants count)
if(failures GREATER 0)
  message(FATAL_ERROR "CheckLayeringTest: ${failures} of ${count} planted violations and the clean tree went wrong")
endif()
message("CheckLayeringTest: the clean tree passes, each of ${count} planted violations fails with its message")
