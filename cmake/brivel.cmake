# Shared build rules: one static library per area, one test program per library.

# The sanitised test build links each area once, as a shared library: linked statically, every
# one of some 200 test, bench and tool programs carried its own copy of everything it uses (with
# the sanitizers' tables, 300 to 600 MB a program, 28 GB in all), which filled the disk.
option(BRIVEL_SHARED_LIBRARIES "Build each area as a shared library (the sanitised test build)" OFF)

# brivel_hide_symbols(<target>): only what is marked for export leaves a library. Areas built as
# shared libraries export everything (their users are the programs beside them); the precompiled
# headers follow, since g++ only reuses one made with the same default visibility.
function(brivel_hide_symbols target)
  if(NOT BRIVEL_SHARED_LIBRARIES)
    set_target_properties(${target} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  endif()
endfunction()

set(BRIVEL_WARNINGS -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
set(BRIVEL_SANITIZER_FLAGS -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
if(BRIVEL_SANITIZE)
  # Optimised with the sanitizers, g++ 12 reports std::optional<QString> inside Qt's headers as
  # maybe uninitialised; the optimised builds do not, so the warning stays on there.
  list(APPEND BRIVEL_WARNINGS -Wno-maybe-uninitialized)
  add_compile_options(${BRIVEL_SANITIZER_FLAGS})
  add_link_options(${BRIVEL_SANITIZER_FLAGS})
endif()

# By default g++ collects its garbage each time its heap has doubled, from 128 MB on: a tenth of
# a batch's time. From 512 MB on, a batch peaks at about what the largest batches took anyway
# (1.2 GB) and compiles a tenth faster.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options("SHELL:--param ggc-min-heapsize=524288")
endif()

# The linker: mold (scripts/install-deps installs it) links the sanitised test programs several
# times faster than the default bfd; lld is next best. BRIVEL_LINKER=default keeps the compiler's.
set(BRIVEL_LINKER "auto" CACHE STRING "Linker: auto (mold, then lld), mold, lld, gold or default")
if(NOT BRIVEL_LINKER STREQUAL "default")
  include(CheckLinkerFlag)
  set(_brivel_linkers ${BRIVEL_LINKER})
  if(BRIVEL_LINKER STREQUAL "auto")
    set(_brivel_linkers mold lld)
  endif()
  foreach(_linker IN LISTS _brivel_linkers)
    check_linker_flag(CXX "-fuse-ld=${_linker}" BRIVEL_LINKER_${_linker}_WORKS)
    if(BRIVEL_LINKER_${_linker}_WORKS)
      add_link_options("-fuse-ld=${_linker}")
      message(STATUS "Linking with ${_linker}")
      break()
    endif()
  endforeach()
  if(NOT BRIVEL_LINKER STREQUAL "auto" AND NOT BRIVEL_LINKER_${BRIVEL_LINKER}_WORKS)
    message(FATAL_ERROR "BRIVEL_LINKER=${BRIVEL_LINKER}: the compiler cannot link with it")
  endif()
endif()

# Optimised builds on Linux put each function in a section of its own, so that the linker can
# lay the code run at start side by side (app/CMakeLists.txt, cmake/startup-order.txt): spread
# over the library, each function run mapped the 64 KiB around it. Costs no compile time.
if(CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$" AND CMAKE_SYSTEM_NAME STREQUAL "Linux"
   AND NOT BRIVEL_SANITIZE AND NOT BRIVEL_FUZZ)
  set(_brivel_function_sections_default ON)
else()
  set(_brivel_function_sections_default OFF)
endif()
option(BRIVEL_FUNCTION_SECTIONS "One section per function, ordered at link by the start-up order"
       ${_brivel_function_sections_default})
if(BRIVEL_FUNCTION_SECTIONS)
  add_compile_options(-ffunction-sections)
endif()

# The fuzz preset (clang): every library carries the fuzzer's coverage counters and the
# sanitizers; only the fuzz targets link libFuzzer's own main (brivel_fuzz_target).
option(BRIVEL_FUZZ "Build the libFuzzer targets (clang only)" OFF)
if(BRIVEL_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "BRIVEL_FUZZ needs clang (the fuzz preset)")
  endif()
  # clang 14 cannot emit the function-type check into coroutine frames ("cannot represent a
  # difference across sections"); every other check of undefined stays on.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize=function -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

set(BRIVEL_PCH_LIBS Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Network QCoro6::Core)
set(BRIVEL_PCH_HEADERS
  <memory> <optional> <functional> <vector>
  <QObject> <QString> <QStringList> <QByteArray> <QVariant> <QList> <QHash> <QMap>
  <QJsonObject> <QJsonArray> <QJsonDocument> <QJsonValue> <QPointer> <QTimer>
  <QWidget> <QPainter>
  <QCoro/QCoroTask>)

# Unity builds: each of our targets compiles its sources in batches of BRIVEL_UNITY_BATCH_SIZE
# files, one translation unit per batch, which parses the shared headers once per batch instead
# of once per file. Names in an anonymous namespace (and `static` functions) of one file are
# seen by the other files of its batch, so two files of a target must not define the same such
# name; when they do, give the helpers more telling names, or take a file out of the batches
# (set_source_files_properties(f.cpp PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)) or a whole target
# (brivel_library/brivel_test option NO_UNITY). -DBRIVEL_UNITY_BUILD=OFF builds every file on its
# own, which also shows an include a file forgot.
option(BRIVEL_UNITY_BUILD "Compile the sources of each target in batches (unity build)" ON)
if(BRIVEL_UNITY_BUILD AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # A file inside a batch counts as included, so g++ reports a coroutine frame or lambda that
  # holds a type of the file's anonymous namespace as if a header used it (-Wsubobject-linkage).
  list(APPEND BRIVEL_WARNINGS -Wno-subobject-linkage)
endif()
set(BRIVEL_UNITY_BATCH_SIZE 8 CACHE STRING "Source files per unity batch")

# A target none of whose files declares a Qt meta-object gets no moc step: automoc would still
# scan it and compile an empty file, a few CPU seconds per target. Called at the end of the
# configuration, when every target_sources call has been seen. A header is looked at when it is
# listed or sits next to a listed source under the same name, as automoc itself does.
function(_brivel_moc_only_when_needed target)
  get_target_property(sources ${target} SOURCES)
  get_target_property(dir ${target} SOURCE_DIR)
  foreach(f IN LISTS sources)
    if(f MATCHES "^\\$<")
      return()
    endif()
    cmake_path(ABSOLUTE_PATH f BASE_DIRECTORY "${dir}" NORMALIZE OUTPUT_VARIABLE path)
    set(candidates "${path}")
    if(path MATCHES "\\.(cpp|cxx|cc)$")
      string(REGEX REPLACE "\\.[a-z]+$" ".h" header "${path}")
      list(APPEND candidates "${header}")
    endif()
    foreach(c IN LISTS candidates)
      if(EXISTS "${c}" AND NOT IS_DIRECTORY "${c}")
        file(STRINGS "${c}" hits REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE|Q_PLUGIN_METADATA|moc" LIMIT_COUNT 1)
        if(hits)
          return()
        endif()
      elseif(c STREQUAL path)
        # A generated source: automoc stays on.
        return()
      endif()
    endforeach()
  endforeach()
  set_target_properties(${target} PROPERTIES AUTOMOC OFF)
endfunction()

# Common settings of every target we write ourselves.
function(brivel_target_defaults target)
  # A deferred call expands its arguments when it runs: the name goes in as text.
  cmake_language(EVAL CODE
    "cmake_language(DEFER DIRECTORY [[${PROJECT_SOURCE_DIR}]] CALL _brivel_moc_only_when_needed [[${target}]])")
  target_compile_options(${target} PRIVATE ${BRIVEL_WARNINGS})
  target_compile_definitions(${target} PRIVATE QT_NO_KEYWORDS
                                              )
  # The shared precompiled header is only valid with the same Qt module definitions, so every
  # target carries the same base set of Qt libraries as the header's own target.
  target_link_libraries(${target} PRIVATE ${BRIVEL_PCH_LIBS})
  target_precompile_headers(${target} REUSE_FROM brivel_pch)
  # Only what is marked Q_DECL_EXPORT leaves a shared library (the entry of libapp.so): the loader
  # then binds libapp.so without looking up thousands of symbols, and the linker writes less. A
  # hook the sanitizer runtime looks up (__asan_default_options) needs
  # __attribute__((visibility("default"))) for the same reason.
  brivel_hide_symbols(${target})
  if(BRIVEL_UNITY_BUILD)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${BRIVEL_UNITY_BATCH_SIZE})
  endif()
endfunction()

# brivel_library(<name> [APP] [NO_UNITY] SOURCES ... [DEPS ...])
# A static library. APP marks it as part of the application library `app`, which links every
# such library (app/CMakeLists.txt), so a new area only adds its own folder. NO_UNITY compiles
# every file of it on its own (see BRIVEL_UNITY_BUILD).
function(brivel_library name)
  cmake_parse_arguments(ARG "APP;NO_UNITY" "" "SOURCES;DEPS" ${ARGN})
  if(BRIVEL_SHARED_LIBRARIES)
    add_library(${name} SHARED ${ARG_SOURCES})
  else()
    add_library(${name} STATIC ${ARG_SOURCES})
  endif()
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  brivel_target_defaults(${name})
  if(ARG_NO_UNITY)
    set_target_properties(${name} PROPERTIES UNITY_BUILD OFF)
  endif()
  if(ARG_APP)
    set_property(GLOBAL APPEND PROPERTY BRIVEL_APP_LIBRARIES ${name})
  endif()
endfunction()

# Test code (the test programs, their support library and precompiled header) is compiled
# without optimisation under the sanitizers: it is half of what the ci build compiles, and at -O1
# it took two thirds longer, mostly optimising the sanitizers' checks. The libraries under test
# keep the preset's optimisation (-Og), so the tests run the code that is checked as before.
if(BRIVEL_SANITIZE)
  set(BRIVEL_TEST_CODE_OPTIMIZATION "-O0" CACHE STRING "Optimisation of the test programs' own code")
else()
  set(BRIVEL_TEST_CODE_OPTIMIZATION "" CACHE STRING "Optimisation of the test programs' own code")
endif()

# brivel_test_code_defaults(<target>): what every target of test code shares.
function(brivel_test_code_defaults target)
  target_compile_options(${target} PRIVATE ${BRIVEL_TEST_CODE_OPTIMIZATION})
  set_target_properties(${target} PROPERTIES PRECOMPILE_HEADERS_REUSE_FROM brivel_test_pch)
endfunction()

# brivel_test(<name> [NO_UNITY] SOURCES ... DEPS ...)
# One GoogleTest program; its main defaults to the offscreen platform (tests/support).
function(brivel_test name)
  cmake_parse_arguments(ARG "NO_UNITY" "TIMEOUT" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE brivel_test_support ${ARG_DEPS})
  brivel_target_defaults(${name})
  brivel_test_code_defaults(${name})
  if(ARG_NO_UNITY)
    set_target_properties(${name} PROPERTIES UNITY_BUILD OFF)
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  brivel_add_test_suites(${name} TIMEOUT ${ARG_TIMEOUT} ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# brivel_add_test_suites(<program> TIMEOUT <seconds per case> [ENVIRONMENT ...]
#                        [ENVIRONMENT_MODIFICATION ...])
# One ctest test per GoogleTest suite of <program>, found when ctest runs (the program is listed
# again only when it was rebuilt): cmake/brivel_test_suites.cmake.
function(brivel_add_test_suites name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "ENVIRONMENT;ENVIRONMENT_MODIFICATION" ${ARGN})
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_suites_include.cmake")
  file(GENERATE OUTPUT "${include_file}" CONTENT
"set(BRIVEL_SUITES_CMAKE \"${CMAKE_COMMAND}\")
set(BRIVEL_SUITES_PROGRAM \"$<TARGET_FILE:${name}>\")
set(BRIVEL_SUITES_LIST \"${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.txt\")
set(BRIVEL_SUITES_CASE_TIMEOUT ${ARG_TIMEOUT})
set(BRIVEL_SUITES_ENVIRONMENT \"${ARG_ENVIRONMENT}\")
set(BRIVEL_SUITES_ENVIRONMENT_MODIFICATION \"${ARG_ENVIRONMENT_MODIFICATION}\")
include(\"${PROJECT_SOURCE_DIR}/cmake/brivel_test_suites.cmake\")
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()

# brivel_fuzz_target(<name> SOURCES ... LIBS ...)
# One fuzz target over a reader of outside input: SOURCES define LLVMFuzzerTestOneInput, LIBS
# are the libraries that hold the reader. Its seed corpus is tests/fuzz/corpus/<name>/ and its
# dictionary, when the format has keywords, tests/fuzz/<name>.dict.
# In the fuzz preset the program is libFuzzer (build/fuzz/bin/fuzz_<name>, run by scripts/fuzz);
# in every other build with tests it is a replay program that ctest runs over the seed corpus,
# so a fixed finding stays fixed under gcc's sanitizers too.
function(brivel_fuzz_target name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  set(target fuzz_${name})
  set(corpus "${PROJECT_SOURCE_DIR}/tests/fuzz/corpus/${name}")
  if(NOT IS_DIRECTORY "${corpus}")
    message(FATAL_ERROR "fuzz target ${name} has no seed corpus at ${corpus}")
  endif()
  if(BRIVEL_FUZZ AND NOT TARGET brivel_fuzzers)
    add_custom_target(brivel_fuzzers)
  endif()
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS})
  brivel_target_defaults(${target})
  if(BRIVEL_FUZZ)
    # Link only: the objects are already instrumented, and the shared precompiled header must
    # see the same compile options as every other target.
    target_link_options(${target} PRIVATE -fsanitize=fuzzer)
    add_dependencies(brivel_fuzzers ${target})
  else()
    target_sources(${target} PRIVATE "${PROJECT_SOURCE_DIR}/tests/fuzz/replay_main.cpp")
    add_test(NAME Fuzz.${name}.SeedCorpusReplays COMMAND ${target} "${corpus}")
    set_tests_properties(Fuzz.${name}.SeedCorpusReplays PROPERTIES TIMEOUT 120 ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  endif()
  set_property(GLOBAL APPEND PROPERTY BRIVEL_FUZZ_TARGETS ${name})
endfunction()
