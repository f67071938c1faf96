# The program's two libraries, for the main build and the fuzz build alike
# (ZOLT_ROOT is the repository's top folder):
#
#   zolt_core   calendar and console, the program's own logic. It compiles
#               against an include root of its own that holds only itself
#               and the host interfaces (platform/host.hpp and
#               platform/error_codes.hpp), so the Linux host's headers are
#               not on its include path; the build fails when a core
#               file includes an operating-system header, and when the
#               compiled core needs a symbol that is neither its own nor the
#               C++ standard library's or the compiler's (a call of fopen,
#               getenv or time, or a host function declared by hand).
#   zolt_linux  the Linux host: terminal, streams, files, printers, clock,
#               process. Its include root is src.

# The core's include root: links to its folders and to the two interface
# headers (CREATE_LINK replaces a link already there).
set(ZOLT_CORE_INCLUDE_ROOT ${CMAKE_BINARY_DIR}/core_include)
file(MAKE_DIRECTORY ${ZOLT_CORE_INCLUDE_ROOT}/platform)
foreach(entry calendar console platform/host.hpp platform/error_codes.hpp)
  file(CREATE_LINK ${ZOLT_ROOT}/src/${entry} ${ZOLT_CORE_INCLUDE_ROOT}/${entry} SYMBOLIC)
endforeach()

file(GLOB ZOLT_CORE_SOURCES CONFIGURE_DEPENDS ${ZOLT_ROOT}/src/calendar/*.cpp ${ZOLT_ROOT}/src/console/*.cpp)
file(GLOB ZOLT_CORE_FILES CONFIGURE_DEPENDS
  ${ZOLT_ROOT}/src/calendar/*.[ch]pp ${ZOLT_ROOT}/src/console/*.[ch]pp
  ${ZOLT_ROOT}/src/platform/host.hpp ${ZOLT_ROOT}/src/platform/error_codes.hpp)

# Checked again whenever a core file changes, before the core compiles.
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/core_includes_checked
  COMMAND ${CMAKE_COMMAND} -DROOT=${ZOLT_ROOT} -P ${ZOLT_ROOT}/cmake/check_core_includes.cmake
  COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_BINARY_DIR}/core_includes_checked
  DEPENDS ${ZOLT_CORE_FILES} ${ZOLT_ROOT}/cmake/check_core_includes.cmake
  COMMENT "Checking that the core includes no operating-system header"
  VERBATIM)
add_custom_target(zolt_core_includes DEPENDS ${CMAKE_BINARY_DIR}/core_includes_checked)

add_library(zolt_core STATIC ${ZOLT_CORE_SOURCES})
target_include_directories(zolt_core PUBLIC ${ZOLT_CORE_INCLUDE_ROOT})
add_dependencies(zolt_core zolt_core_includes)
zolt_warnings(zolt_core)
# Checked each time the core is archived, silently unless it fails: a
# failed check fails that step, so nothing links the core until it passes.
if(NOT CMAKE_NM)
  message(FATAL_ERROR "the core's symbol check needs nm (binutils)")
endif()
add_custom_command(TARGET zolt_core POST_BUILD
  COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} -DLIBRARY=$<TARGET_FILE:zolt_core> -DSANITIZED=${ZOLT_SANITIZE}
          -P ${ZOLT_ROOT}/cmake/check_core_symbols.cmake
  VERBATIM)

file(GLOB_RECURSE ZOLT_LINUX_SOURCES CONFIGURE_DEPENDS ${ZOLT_ROOT}/src/platform/linux/*.cpp)
add_library(zolt_linux STATIC ${ZOLT_LINUX_SOURCES})
target_include_directories(zolt_linux PUBLIC ${ZOLT_ROOT}/src)
zolt_warnings(zolt_linux)
