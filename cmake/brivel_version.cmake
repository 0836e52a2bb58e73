# The one place the application's version lives: the file VERSION at the top of the tree, as the
# installed program reports it ("1.0.36+40": version, "+", build number). The application's
# built-in version, the stand-in back end's releases and the Windows program's version resource
# are all made from it.
file(STRINGS "${CMAKE_CURRENT_LIST_DIR}/../VERSION" _brivel_version_line LIMIT_COUNT 1)
string(STRIP "${_brivel_version_line}" _brivel_version_line)
if(NOT _brivel_version_line MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)\\+([0-9]+)$")
  message(FATAL_ERROR "VERSION must read like 1.0.36+40 (three numbers, \"+\", the build number), not \"${_brivel_version_line}\"")
endif()
set(BRIVEL_VERSION "${CMAKE_MATCH_1}.${CMAKE_MATCH_2}.${CMAKE_MATCH_3}")
set(BRIVEL_VERSION_MAJOR "${CMAKE_MATCH_1}")
set(BRIVEL_VERSION_MINOR "${CMAKE_MATCH_2}")
set(BRIVEL_VERSION_PATCH "${CMAKE_MATCH_3}")
set(BRIVEL_BUILD_NUMBER "${CMAKE_MATCH_4}")
set(BRIVEL_PRODUCT_VERSION "${BRIVEL_VERSION}+${BRIVEL_BUILD_NUMBER}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${CMAKE_CURRENT_LIST_DIR}/../VERSION")

# Writes the Windows program's resources (icon, manifest, version block) into `out`.
function(brivel_configure_windows_resources out)
  set(BRIVEL_RC_DIR "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../host/win")
  configure_file("${BRIVEL_RC_DIR}/brivel_provider_panel.rc.in" "${out}" @ONLY)
endfunction()
