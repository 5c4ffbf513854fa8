# Helpers shared by every subsystem folder.

# corvanta_layer(<target> [FOLDER <dir>] [ROOTS <folders or files...>]): declares a target of ours
# to the layering check (cmake/CheckLayering.cmake). FOLDER (default: the calling folder) is the
# folder its includes may not leave; ROOTS (default: its sources) are the folders, every file below
# them, and the files that are its own. What it may include beyond them is what it links directly.
# The corvanta_* functions below declare their targets themselves.
function(corvanta_layer name)
  cmake_parse_arguments(ARG "" "FOLDER" "ROOTS" ${ARGN})
  if(NOT ARG_FOLDER)
    set(ARG_FOLDER ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  if(NOT ARG_ROOTS)
    get_target_property(ARG_ROOTS ${name} SOURCES)
  endif()
  set(roots)
  foreach(root ${ARG_ROOTS})
    get_filename_component(root ${root} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    list(APPEND roots ${root})
  endforeach()
  set_property(GLOBAL APPEND PROPERTY CORVANTA_LAYERS ${name})
  set_target_properties(${name} PROPERTIES CORVANTA_FOLDER "${ARG_FOLDER}" CORVANTA_ROOTS "${roots}")
endfunction()

# corvanta_program(<target> <sources...> [DEPS ...] [FOLDER <dir>]): a program of ours, its sources
# its own files; FOLDER as for corvanta_layer.
function(corvanta_program name)
  cmake_parse_arguments(ARG "" "FOLDER" "DEPS" ${ARGN})
  add_executable(${name} ${ARG_UNPARSED_ARGUMENTS})
  target_compile_options(${name} PRIVATE ${CORVANTA_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  if(ARG_FOLDER)
    corvanta_layer(${name} FOLDER ${ARG_FOLDER})
  else()
    corvanta_layer(${name})
  endif()
endfunction()

# corvanta_library(<target> [PUBLIC_DEPS ...] [DEPS ...]): a static library from src/*.cpp with
# include/ public. PUBLIC_DEPS are what its own include/ headers include; DEPS, linked privately,
# are what only its sources use. Its sources see its test hooks (testsupport/include), which they
# define.
function(corvanta_library name)
  cmake_parse_arguments(ARG "" "" "PUBLIC_DEPS;DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/src/*.c)
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/testsupport/include)
    target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/testsupport/include)
  endif()
  target_compile_options(${name} PRIVATE ${CORVANTA_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_DEPS} PRIVATE ${ARG_DEPS})
  corvanta_layer(${name} FOLDER ${CMAKE_CURRENT_SOURCE_DIR}
                 ROOTS ${CMAKE_CURRENT_SOURCE_DIR}/include ${CMAKE_CURRENT_SOURCE_DIR}/src)
  set_property(GLOBAL APPEND PROPERTY CORVANTA_LIBRARIES ${name})
endfunction()

# corvanta_testsupport(<target> [PUBLIC_DEPS ...] [DEPS ...]): the library's support for tests, its
# own and those of the libraries above it: the test hooks (testsupport/include/.../*Testing.h,
# defined by the library itself) and the fixtures, from testsupport/src/*.cpp with
# testsupport/include public. Its sources may use the library's internals (src/). Without sources
# it is an interface of headers.
function(corvanta_testsupport name)
  cmake_parse_arguments(ARG "" "" "PUBLIC_DEPS;DEPS" ${ARGN})
  set(dir ${CMAKE_CURRENT_SOURCE_DIR}/testsupport)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${dir}/src/*.cpp)
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${dir}/include PRIVATE ${dir}/src ${CMAKE_CURRENT_SOURCE_DIR}/src)
    target_compile_options(${name} PRIVATE ${CORVANTA_WARNINGS} ${CORVANTA_TEST_FLAGS})
    target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_DEPS} PRIVATE ${ARG_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${dir}/include)
    target_link_libraries(${name} INTERFACE ${ARG_PUBLIC_DEPS} ${ARG_DEPS})
  endif()
  corvanta_layer(${name} ROOTS ${dir})
endfunction()

# corvanta_tests(NAME <target> [LOCK <resource>] [TESTS_DIR <dir>] [LABELS ...] [DEPS ...]): one
# GoogleTest executable from tests/*.cpp (or <dir>/*.cpp of the calling folder), its tests carrying
# the CTest labels.
function(corvanta_tests name)
  cmake_parse_arguments(ARG "" "LOCK;TESTS_DIR" "DEPS;LABELS" ${ARGN})
  if(NOT ARG_TESTS_DIR)
    set(ARG_TESTS_DIR tests)
  endif()
  set(testsDir ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_TESTS_DIR})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${testsDir}/*.cpp)
  list(FILTER srcs EXCLUDE REGEX "/tests/fuzz/")  # libFuzzer targets, each with its own main
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_compile_options(${name} PRIVATE ${CORVANTA_WARNINGS} ${CORVANTA_TEST_FLAGS})
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src ${testsDir})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main Threads::Threads)
  corvanta_layer(${name} FOLDER ${CMAKE_CURRENT_SOURCE_DIR} ROOTS ${testsDir})
  # Names only: without NO_PRETTY_* a parameter's printed value (byte dumps, addresses) would
  # become part of the CTest name and change from build to build.
  # LOCK names a resource that the binary's tests hold one at a time (CTest runs the others meanwhile).
  set(lock)
  if(ARG_LOCK)
    set(lock RESOURCE_LOCK ${ARG_LOCK})
  endif()
  if(ARG_LABELS)
    list(APPEND lock LABELS "${ARG_LABELS}")
  endif()
  # The logs the code under test writes go to the build tree, never to the user's state folder.
  # The tests are listed when CTest runs, so that a build does not start every test program.
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES NO_PRETTY_TYPES
                       PROPERTIES TIMEOUT 300 ENVIRONMENT "CORVANTA_LOG_DIR=${CMAKE_BINARY_DIR}/test-logs/" ${lock})
endfunction()

# corvanta_benchmark(<name> [INTERNALS] [DEPS ...]): the Google Benchmark program
# corvanta_bench_<name> from bench/<name>.cpp of the calling folder (or <name>.cpp of bench/
# itself), written to build/bench/, where ./dev bench runs every one. It sees the shared benchmark
# headers of bench/, and with INTERNALS the calling library's src/. Without CORVANTA_BENCHMARKS
# it is not built, and the layering check leaves its source alone.
function(corvanta_benchmark name)
  cmake_parse_arguments(ARG "INTERNALS" "" "DEPS" ${ARGN})
  set(source ${CMAKE_CURRENT_SOURCE_DIR}/bench/${name}.cpp)
  if(NOT EXISTS ${source})
    set(source ${CMAKE_CURRENT_SOURCE_DIR}/${name}.cpp)
  endif()
  if(NOT CORVANTA_BENCHMARKS)
    set_property(GLOBAL APPEND PROPERTY CORVANTA_UNBUILT ${source})
    return()
  endif()
  corvanta_program(corvanta_bench_${name} ${source} DEPS corvanta_bench_support ${ARG_DEPS})
  set_target_properties(corvanta_bench_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  if(ARG_INTERNALS)
    target_include_directories(corvanta_bench_${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
  endif()
endfunction()

# corvanta_fuzz_targets([DEPS ...]): one libFuzzer program fuzz_<stem> per *.cpp of the calling
# folder (built only with -DCORVANTA_FUZZ=ON); `./dev fuzz` runs every one registered.
function(corvanta_fuzz_targets)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  get_filename_component(library ${CMAKE_CURRENT_SOURCE_DIR}/../.. ABSOLUTE)  # <library>/tests/fuzz
  foreach(source ${sources})
    get_filename_component(stem ${source} NAME_WE)
    add_executable(fuzz_${stem} ${source})
    target_compile_options(fuzz_${stem} PRIVATE ${CORVANTA_WARNINGS})
    target_link_options(fuzz_${stem} PRIVATE -fsanitize=fuzzer)
    target_include_directories(fuzz_${stem} PRIVATE ${library}/src)
    target_link_libraries(fuzz_${stem} PRIVATE ${ARG_DEPS})
    set_property(GLOBAL APPEND PROPERTY CORVANTA_FUZZ_TARGETS fuzz_${stem})
    corvanta_layer(fuzz_${stem} FOLDER ${library})
  endforeach()
endfunction()

# The targets made in a folder and the folders below it, in `out`.
function(corvanta_targets_below dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    corvanta_targets_below(${sub} below)
    list(APPEND targets ${below})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# corvanta_write_layers(): at the end of the configuration, the manifest of every target of ours
# for the layering check (cmake/CheckLayering.cmake) with the targets built from our sources that were
# not declared among them, and the CTest entries of the check and of its own test.
function(corvanta_write_layers)
  get_property(layers GLOBAL PROPERTY CORVANTA_LAYERS)
  set(text "# Written by corvanta_write_layers: the targets of ours and what each may include.\n")
  string(APPEND text "set(CORVANTA_SOURCE_ROOT \"${PROJECT_SOURCE_DIR}\")\n")
  string(APPEND text "set(CORVANTA_LAYERS \"${layers}\")\n")
  # A target is ours when it compiles a file of the source tree or publishes a folder of it.
  corvanta_targets_below(${PROJECT_SOURCE_DIR} all)
  set(undeclared)
  foreach(t ${all})
    if(t IN_LIST layers)
      continue()
    endif()
    get_target_property(type ${t} TYPE)
    if(type STREQUAL "UTILITY")
      continue()
    endif()
    get_target_property(sourceDir ${t} SOURCE_DIR)
    get_target_property(sources ${t} SOURCES)
    get_target_property(published ${t} INTERFACE_INCLUDE_DIRECTORIES)
    set(paths)
    foreach(path ${sources} ${published})
      if(path AND NOT path MATCHES "^\\$<")
        list(APPEND paths ${path})
      endif()
    endforeach()
    set(ours FALSE)
    foreach(path ${paths})
      get_filename_component(path "${path}" ABSOLUTE BASE_DIR ${sourceDir})
      string(FIND "${path}/" "${PROJECT_SOURCE_DIR}/" inTree)
      string(FIND "${path}/" "${PROJECT_BINARY_DIR}/" inBuild)
      if(inTree EQUAL 0 AND NOT inBuild EQUAL 0)
        set(ours TRUE)
      endif()
    endforeach()
    if(ours)
      list(APPEND undeclared ${t})
    endif()
  endforeach()
  string(APPEND text "set(CORVANTA_UNDECLARED \"${undeclared}\")\n")
  get_property(libraries GLOBAL PROPERTY CORVANTA_LIBRARIES)
  string(APPEND text "set(CORVANTA_LIBRARIES \"${libraries}\")\n")
  get_property(unbuilt GLOBAL PROPERTY CORVANTA_UNBUILT)
  string(APPEND text "set(CORVANTA_UNBUILT \"${unbuilt}\")\n")
  foreach(t ${layers})
    get_target_property(folder ${t} CORVANTA_FOLDER)
    get_target_property(roots ${t} CORVANTA_ROOTS)
    get_target_property(type ${t} TYPE)
    get_target_property(sourceDir ${t} SOURCE_DIR)
    set(public)
    set(private)
    set(links)
    set(publicLinks)
    get_target_property(interface ${t} INTERFACE_INCLUDE_DIRECTORIES)
    if(interface)
      set(public ${interface})
    endif()
    get_target_property(linkedInterface ${t} INTERFACE_LINK_LIBRARIES)
    if(linkedInterface)
      foreach(link ${linkedInterface})
        if(NOT link MATCHES "^\\$<LINK_ONLY:")
          list(APPEND publicLinks ${link})
        endif()
      endforeach()
    endif()
    if(type STREQUAL "INTERFACE_LIBRARY")
      set(links ${publicLinks})
    else()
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
        set(links ${linked})
      endif()
    endif()
    set(deps)
    foreach(link ${links})
      if(link IN_LIST layers AND NOT link IN_LIST deps AND NOT link STREQUAL t)
        list(APPEND deps ${link})
      endif()
    endforeach()
    set(publicDeps)
    foreach(link ${publicLinks})
      if(link IN_LIST layers AND NOT link IN_LIST publicDeps AND NOT link STREQUAL t)
        list(APPEND publicDeps ${link})
      endif()
    endforeach()
    set(compiled)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(sources ${t} SOURCES)
      foreach(source ${sources})
        if(NOT source MATCHES "^\\$<")
          get_filename_component(source "${source}" ABSOLUTE BASE_DIR ${sourceDir})
          list(APPEND compiled ${source})
        endif()
      endforeach()
    endif()
    string(APPEND text "set(CORVANTA_LAYER_${t}_FOLDER \"${folder}\")\n")
    string(APPEND text "set(CORVANTA_LAYER_${t}_ROOTS \"${roots}\")\n")
    string(APPEND text "set(CORVANTA_LAYER_${t}_PUBLIC \"${public}\")\n")
    string(APPEND text "set(CORVANTA_LAYER_${t}_PRIVATE \"${private}\")\n")
    string(APPEND text "set(CORVANTA_LAYER_${t}_DEPS \"${deps}\")\n")
    string(APPEND text "set(CORVANTA_LAYER_${t}_PUBLIC_DEPS \"${publicDeps}\")\n")
    string(APPEND text "set(CORVANTA_LAYER_${t}_SOURCES \"${compiled}\")\n")
  endforeach()
  file(WRITE ${CMAKE_BINARY_DIR}/layers.cmake "${text}")
  # Every library of ours and nothing of the tests: what the thread-safety build (./dev threadsafety)
  # compiles.
  add_custom_target(corvanta_libraries DEPENDS ${libraries})
  add_test(NAME Layering.IncludesStayInDeclaredLibraries
           COMMAND ${CMAKE_COMMAND} -DMANIFEST=${CMAKE_BINARY_DIR}/layers.cmake -P ${PROJECT_SOURCE_DIR}/cmake/CheckLayering.cmake)
  # The README's codemap has a row for every library's folder.
  add_test(NAME Layering.CodemapNamesEveryLibraryFolder
           COMMAND ${CMAKE_COMMAND} -DMANIFEST=${CMAKE_BINARY_DIR}/layers.cmake -DREADME=${PROJECT_SOURCE_DIR}/README.md
                   -P ${PROJECT_SOURCE_DIR}/cmake/CheckCodemap.cmake)
  # The check itself, on a tiny tree with one planted violation at a time.
  add_test(NAME Layering.CheckFailsOnEachPlantedViolation
           COMMAND ${CMAKE_COMMAND} -DCHECK=${PROJECT_SOURCE_DIR}/cmake/CheckLayering.cmake
                   -DWORK=${CMAKE_BINARY_DIR}/layering-test -P ${PROJECT_SOURCE_DIR}/cmake/tests/CheckLayeringTest.cmake)
endfunction()

# The names CTest lists are test names only, the same in every build: a printed parameter value
# (a byte dump, an address) in one would make it change from build to build.
add_test(NAME CTestNames.CarryNoPrintedValues COMMAND ${CMAKE_CTEST_COMMAND} --test-dir ${CMAKE_BINARY_DIR} -N)
set_tests_properties(CTestNames.CarryNoPrintedValues PROPERTIES
  FAIL_REGULAR_EXPRESSION "Test +#[0-9]+: [^\n]*(GetParam|TypeParam|-byte object|0x[0-9a-fA-F])")
