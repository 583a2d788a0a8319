# nelo_flex_sources(<target> [<scanner.l>...])
# Generates a C++ scanner from each flex file into the build tree and adds it
# to the target. A flex file states its own %option c++ and prefix; see
# base/flex_scanner.h. nelo_library and nelo_tests call this for the *.l files
# of the folder and of its tests/ folder, so a scanner needs no CMake line.
function(nelo_flex_sources target)
  if(NOT ARGN)
    return()
  endif()
  find_package(FLEX REQUIRED)
  # flex does not create the folder of its output; Ninja would, Make does not.
  file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/${target}_scanners)
  foreach(source IN LISTS ARGN)
    get_filename_component(path ${source} ABSOLUTE)
    get_filename_component(stem ${source} NAME_WE)
    set(output ${CMAKE_CURRENT_BINARY_DIR}/${target}_scanners/${stem}_lexer.cpp)
    flex_target(${target}_${stem} ${path} ${output})
    # A scanner defines its lexer class by including FlexLexer.h a second
    # time under another name: it cannot share a unity build's unit.
    set_source_files_properties(${output} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    target_sources(${target} PRIVATE ${output})
  endforeach()
  target_include_directories(${target} PRIVATE ${FLEX_INCLUDE_DIRS})
endfunction()

# nelo_library(<target> [FOLDERS <sub>...] [LINK <libs...>] [SOURCES <files...>])
# Builds every .cpp of the calling folder into one static library whose
# headers are included as "<folder>/<file>.h" from the source root. With
# FOLDERS the sources come from those sub-folders instead, one folder a
# concern, and their headers are included as "<folder>/<sub>/<file>.h".
function(nelo_library target)
  cmake_parse_arguments(ARG "" "" "LINK;SOURCES;FOLDERS" ${ARGN})
  set(patterns)
  if(ARG_FOLDERS)
    foreach(folder IN LISTS ARG_FOLDERS)
      if(NOT IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${folder})
        message(FATAL_ERROR "nelo_library(${target}): no folder ${folder}")
      endif()
      list(APPEND patterns ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/)
    endforeach()
  else()
    set(patterns ${CMAKE_CURRENT_SOURCE_DIR}/)
  endif()
  set(sources)
  set(scanners)
  foreach(prefix IN LISTS patterns)
    file(GLOB found CONFIGURE_DEPENDS ${prefix}*.cpp)
    list(APPEND sources ${found})
    file(GLOB found CONFIGURE_DEPENDS ${prefix}*.l)
    list(APPEND scanners ${found})
  endforeach()
  add_library(${target} STATIC ${sources} ${ARG_SOURCES})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
  target_link_libraries(${target} PUBLIC ${ARG_LINK})
  nelo_flex_sources(${target} ${scanners})
  set_property(GLOBAL APPEND PROPERTY NELO_LIBRARIES ${target})
endfunction()

# nelo_fuzzer(<target> <source> [LINK <libs...>])
# A libFuzzer harness from one source file, built only with NELO_FUZZ (clang;
# scripts/fuzz-imageformats.sh configures the build and runs the harnesses).
function(nelo_fuzzer target source)
  if(NOT NELO_FUZZ)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "LINK" ${ARGN})
  add_executable(${target} ${source})
  target_link_libraries(${target} PRIVATE ${ARG_LINK})
  target_compile_options(${target} PRIVATE -fsanitize=fuzzer)
  target_link_options(${target} PRIVATE -fsanitize=fuzzer)
endfunction()

# nelo_test_code(<target>...)
# Test programs and their support code compile without optimisation in debug
# builds. The sanitizers check them all the same; the long test functions
# compile in about two thirds of the time they take at -O1, while the code
# under test keeps the build's flags.
function(nelo_test_code)
  foreach(target IN LISTS ARGN)
    target_compile_options(${target} PRIVATE $<$<CONFIG:Debug>:-O0>)
  endforeach()
endfunction()

# Test files compile in batches, one translation unit per batch, so that
# GoogleTest's headers (and in facet/ Qt's) are parsed once a batch rather
# than once a file. Helpers local to a test file therefore need names of their
# own within the program (or a namespace named after the file).
set(NELO_TEST_UNITY_BATCH 8 CACHE STRING "Test files per translation unit of a unity build")

# nelo_tests(<target> [LINK <libs...>] [DIRECTORY <dir>...] [RESOURCE_LOCK <name>]
#            [OWN_UNIT <files...>])
# One test program per folder from tests/*.cpp (or <dir>/*.cpp, such as
# <sub>/tests for a library built from sub-folders; several <dir>s make one
# program of the tests of several sub-folders, and a <dir> that does not
# exist adds nothing), registered with CTest; every test of the program gets
# the same properties. OWN_UNIT names the files of the <dir>s that cannot
# share a translation unit with the others, e.g. those that include Xlib,
# whose macros (None, Bool, Status...) break the code that follows them.
function(nelo_tests target)
  if(NOT NELO_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "RESOURCE_LOCK" "LINK;OWN_UNIT;DIRECTORY" ${ARGN})
  if(NOT ARG_DIRECTORY)
    set(ARG_DIRECTORY tests)
  endif()
  set(sources)
  set(scanners)
  foreach(directory IN LISTS ARG_DIRECTORY)
    file(GLOB found CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${directory}/*.cpp)
    list(APPEND sources ${found})
    file(GLOB found CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${directory}/*.l)
    list(APPEND scanners ${found})
  endforeach()
  if(NOT sources)
    return()
  endif()
  add_executable(${target} ${sources})
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${NELO_TEST_UNITY_BATCH})
  foreach(file IN LISTS ARG_OWN_UNIT)
    set(path)
    foreach(directory IN LISTS ARG_DIRECTORY)
      if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${directory}/${file})
        set(path ${CMAKE_CURRENT_SOURCE_DIR}/${directory}/${file})
      endif()
    endforeach()
    if(NOT path)
      message(FATAL_ERROR "nelo_tests(${target}): OWN_UNIT ${file} is not in ${ARG_DIRECTORY}")
    endif()
    set_source_files_properties(${path} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endforeach()
  target_link_libraries(${target} PRIVATE ${ARG_LINK} GTest::gtest GTest::gtest_main GTest::gmock)
  nelo_test_code(${target})
  nelo_flex_sources(${target} ${scanners})
  # Fixtures live in the data/ folder of the nearest tests folder (of the
  # first <dir>): tests/data for tests/ and tests/input, <sub>/tests/data for
  # <sub>/tests.
  list(GET ARG_DIRECTORY 0 first_directory)
  string(REGEX REPLACE "^((.*/)?tests)(/.*)?$" "\\1" tests_folder ${first_directory})
  target_compile_definitions(${target} PRIVATE
    NELO_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/${tests_folder}/data"
    NELO_BINARY_DIR="${PROJECT_BINARY_DIR}")
  set(properties ENVIRONMENT "NELO_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
  if(ARG_RESOURCE_LOCK)
    # The lock's name is also a label, so that a run can give these tests an
    # X server of their own (scripts/test.sh).
    list(APPEND properties RESOURCE_LOCK ${ARG_RESOURCE_LOCK} LABELS ${ARG_RESOURCE_LOCK})
  endif()
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 120
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES ${properties})
  if(TARGET nelo_keep_libraries)
    nelo_keep_libraries_in_tests(${target})
  endif()
endfunction()

# nelo_keep_libraries_in_tests(<target>)
# Under the sanitizers, the tests of the program (and the processes they
# start) run with nelo_keep_libraries preloaded (core/tests/support), so that
# no library is unloaded before LeakSanitizer reports at exit: Qt unloads
# Mesa's GLX library with its application object on some machines and not on
# others, and a block of an unloaded library can neither be named nor
# suppressed. g++'s runtime is a shared library that insists on coming first
# among the libraries; the preloaded one replaces only dlclose, so its check
# is turned off there (preloading the runtime itself would run the leak check
# in every uninstrumented child, python3 among them). The changes are set once
# the test list is known, as ctest reads the discovered tests.
function(nelo_keep_libraries_in_tests target)
  add_dependencies(${target} nelo_keep_libraries)
  set(changes "LD_PRELOAD=path_list_prepend:$<TARGET_FILE:nelo_keep_libraries>")
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    string(APPEND changes ";ASAN_OPTIONS=path_list_append:verify_asan_link_order=0")
  endif()
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${target}_keep_libraries.cmake)
  file(GENERATE OUTPUT ${script} CONTENT "if(DEFINED ${target}_TESTS)
  set_tests_properties(\${${target}_TESTS} PROPERTIES ENVIRONMENT_MODIFICATION \"${changes}\")
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
endfunction()

# nelo_input_tests(<target> [DIRECTORY <dir>...] [LINK <libs...>])
# A test program from tests/input/*.cpp (or <dir>/*.cpp, such as
# <sub>/tests/input; several <dir>s as in nelo_tests) for the tests that take
# screenshots, send input with xdotool or grab the keyboard, mouse or screen.
# All tests share one X server without a window manager, so these hold the one
# ctest resource lock "x_input" and never run beside each other; scripts/test.sh
# runs them on an X server where no other test shows windows, which would
# otherwise cover theirs and take their pointer events.
function(nelo_input_tests target)
  cmake_parse_arguments(ARG "" "" "DIRECTORY" ${ARGN})
  if(NOT ARG_DIRECTORY)
    set(ARG_DIRECTORY tests/input)
  endif()
  nelo_tests(${target} ${ARG_UNPARSED_ARGUMENTS} DIRECTORY ${ARG_DIRECTORY} RESOURCE_LOCK x_input)
endfunction()
