# Helpers shared by every subsystem folder.

# corvanta_library(NAME <target> [DEPS ...]): a static library from src/*.cpp with include/ public.
function(corvanta_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/src/*.c)
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
  target_compile_options(${name} PRIVATE ${CORVANTA_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# corvanta_tests(NAME <target> [LOCK <resource>] [DEPS ...]): one GoogleTest executable from tests/*.cpp.
function(corvanta_tests name)
  cmake_parse_arguments(ARG "" "LOCK" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  list(FILTER srcs EXCLUDE REGEX "/tests/fuzz/")  # libFuzzer targets, each with its own main
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_compile_options(${name} PRIVATE ${CORVANTA_WARNINGS})
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main Threads::Threads)
  # Names only: without NO_PRETTY_* a parameter's printed value (byte dumps, addresses) would
  # become part of the CTest name and change from build to build.
  # LOCK names a resource that the binary's tests hold one at a time (CTest runs the others meanwhile).
  set(lock)
  if(ARG_LOCK)
    set(lock RESOURCE_LOCK ${ARG_LOCK})
  endif()
  # The logs the code under test writes go to the build tree, never to the user's state folder.
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES NO_PRETTY_TYPES
                       PROPERTIES TIMEOUT 300 ENVIRONMENT "CORVANTA_LOG_DIR=${CMAKE_BINARY_DIR}/test-logs/" ${lock})
endfunction()

# corvanta_fuzz_targets([DEPS ...]): one libFuzzer program fuzz_<stem> per *.cpp of the calling
# folder (built only with -DCORVANTA_FUZZ=ON); `./dev fuzz` runs every one registered.
function(corvanta_fuzz_targets)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(source ${sources})
    get_filename_component(stem ${source} NAME_WE)
    add_executable(fuzz_${stem} ${source})
    target_compile_options(fuzz_${stem} PRIVATE ${CORVANTA_WARNINGS})
    target_link_options(fuzz_${stem} PRIVATE -fsanitize=fuzzer)
    target_include_directories(fuzz_${stem} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/../../src)
    target_link_libraries(fuzz_${stem} PRIVATE ${ARG_DEPS})
    set_property(GLOBAL APPEND PROPERTY CORVANTA_FUZZ_TARGETS fuzz_${stem})
  endforeach()
endfunction()

# The names CTest lists are test names only, the same in every build: a printed parameter value
# (a byte dump, an address) in one would make it change from build to build.
add_test(NAME CTestNames.CarryNoPrintedValues COMMAND ${CMAKE_CTEST_COMMAND} --test-dir ${CMAKE_BINARY_DIR} -N)
set_tests_properties(CTestNames.CarryNoPrintedValues PROPERTIES
  FAIL_REGULAR_EXPRESSION "Test +#[0-9]+: [^\n]*(GetParam|TypeParam|-byte object|0x[0-9a-fA-F])")
