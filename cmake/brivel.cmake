# Shared build rules: one static library per area, one test program per library.

set(BRIVEL_WARNINGS -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
set(BRIVEL_SANITIZER_FLAGS -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
if(BRIVEL_SANITIZE)
  # At -O1 with the sanitizers g++ 12 reports std::optional<QString> inside Qt's headers as
  # maybe uninitialised; the optimised builds do not, so the warning stays on there.
  list(APPEND BRIVEL_WARNINGS -Wno-maybe-uninitialized)
  add_compile_options(${BRIVEL_SANITIZER_FLAGS})
  add_link_options(${BRIVEL_SANITIZER_FLAGS})
endif()

set(BRIVEL_PCH_LIBS Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Network QCoro6::Core)

# Common settings of every target we write ourselves.
function(brivel_target_defaults target)
  target_compile_options(${target} PRIVATE ${BRIVEL_WARNINGS})
  target_compile_definitions(${target} PRIVATE QT_NO_KEYWORDS
                                              )
  # The shared precompiled header is only valid with the same Qt module definitions, so every
  # target carries the same base set of Qt libraries as the header's own target.
  target_link_libraries(${target} PRIVATE ${BRIVEL_PCH_LIBS})
  target_precompile_headers(${target} REUSE_FROM brivel_pch)
endfunction()

# brivel_library(<name> [APP] SOURCES ... [DEPS ...])
# A static library. APP marks it as part of the application library `app`, which links every
# such library (app/CMakeLists.txt), so a new area only adds its own folder.
function(brivel_library name)
  cmake_parse_arguments(ARG "APP" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  brivel_target_defaults(${name})
  if(ARG_APP)
    set_property(GLOBAL APPEND PROPERTY BRIVEL_APP_LIBRARIES ${name})
  endif()
endfunction()

# brivel_test(<name> SOURCES ... DEPS ...)
# One GoogleTest program; its main defaults to the offscreen platform (tests/support).
function(brivel_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE brivel_test_support ${ARG_DEPS})
  brivel_target_defaults(${name})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
                       PROPERTIES TIMEOUT ${ARG_TIMEOUT}
                       ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
