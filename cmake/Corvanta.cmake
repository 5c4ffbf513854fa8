# Helpers shared by every subsystem folder.

# corvanta_layer(<target> FOLDER <dir> ROOTS <dirs...>): names the folder a target of ours lives
# in (its includes may not leave it) and the folders whose files are its own, for the layering
# check. What it may include is what it links directly.
function(corvanta_layer name)
  cmake_parse_arguments(ARG "" "FOLDER" "ROOTS" ${ARGN})
  set_property(GLOBAL APPEND PROPERTY CORVANTA_LAYERS ${name})
  set_target_properties(${name} PROPERTIES CORVANTA_FOLDER "${ARG_FOLDER}" CORVANTA_ROOTS "${ARG_ROOTS}")
endfunction()

# corvanta_library(<target> [PUBLIC_DEPS ...] [DEPS ...]): a static library from src/*.cpp with
# include/ public. PUBLIC_DEPS are what its own include/ headers include; DEPS, linked privately,
# are what only its sources use.
function(corvanta_library name)
  cmake_parse_arguments(ARG "" "" "PUBLIC_DEPS;DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/src/*.c)
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
  target_compile_options(${name} PRIVATE ${CORVANTA_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_DEPS} PRIVATE ${ARG_DEPS})
  corvanta_layer(${name} FOLDER ${CMAKE_CURRENT_SOURCE_DIR}
                 ROOTS ${CMAKE_CURRENT_SOURCE_DIR}/include ${CMAKE_CURRENT_SOURCE_DIR}/src)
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
  corvanta_layer(${name} FOLDER ${CMAKE_CURRENT_SOURCE_DIR} ROOTS ${CMAKE_CURRENT_SOURCE_DIR}/tests)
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

# corvanta_write_layers(): at the end of the configuration, the manifest of every target that
# corvanta_layer named, for the layering check (cmake/CheckLayering.cmake).
function(corvanta_write_layers)
  get_property(layers GLOBAL PROPERTY CORVANTA_LAYERS)
  set(text "# Written by corvanta_write_layers: the targets of ours and what each may include.\n")
  string(APPEND text "set(CORVANTA_SOURCE_ROOT \"${PROJECT_SOURCE_DIR}\")\n")
  string(APPEND text "set(CORVANTA_LAYERS \"${layers}\")\n")
  foreach(t ${layers})
    get_target_property(folder ${t} CORVANTA_FOLDER)
    get_target_property(roots ${t} CORVANTA_ROOTS)
    get_target_property(type ${t} TYPE)
    set(public)
    set(private)
    set(links)
    get_target_property(interface ${t} INTERFACE_INCLUDE_DIRECTORIES)
    if(interface)
      set(public ${interface})
    endif()
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(all ${t} INCLUDE_DIRECTORIES)
      if(all)
        foreach(dir ${all})
          if(NOT dir IN_LIST public)
            list(APPEND private ${dir})
          endif()
        endforeach()
      endif()
      get_target_property(linked ${t} LINK_LIBRARIES)
      if(linked)
        list(APPEND links ${linked})
      endif()
    endif()
    get_target_property(linkedInterface ${t} INTERFACE_LINK_LIBRARIES)
    if(linkedInterface)
      list(APPEND links ${linkedInterface})
    endif()
    set(deps)
    foreach(link ${links})
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
      if(link IN_LIST layers AND NOT link IN_LIST deps AND NOT link STREQUAL t)
        list(APPEND deps ${link})
      endif()
    endforeach()
    string(APPEND text "set(CORVANTA_LAYER_${t}_FOLDER \"${folder}\")\n")
    string(APPEND text "set(CORVANTA_LAYER_${t}_ROOTS \"${roots}\")\n")
    string(APPEND text "set(CORVANTA_LAYER_${t}_PUBLIC \"${public}\")\n")
    string(APPEND text "set(CORVANTA_LAYER_${t}_PRIVATE \"${private}\")\n")
    string(APPEND text "set(CORVANTA_LAYER_${t}_DEPS \"${deps}\")\n")
  endforeach()
  file(WRITE ${CMAKE_BINARY_DIR}/layers.cmake "${text}")
endfunction()

# The names CTest lists are test names only, the same in every build: a printed parameter value
# (a byte dump, an address) in one would make it change from build to build.
add_test(NAME CTestNames.CarryNoPrintedValues COMMAND ${CMAKE_CTEST_COMMAND} --test-dir ${CMAKE_BINARY_DIR} -N)
set_tests_properties(CTestNames.CarryNoPrintedValues PROPERTIES
  FAIL_REGULAR_EXPRESSION "Test +#[0-9]+: [^\n]*(GetParam|TypeParam|-byte object|0x[0-9a-fA-F])")
