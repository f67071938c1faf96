# Fails when a file of the core (src/calendar, src/console and the host
# interfaces) includes an operating-system header, or reaches past its own
# include root. The core touches the machine only through the host
# interfaces; the Linux host is the only code that includes the system's
# headers. Run as: cmake -DROOT=<repository> -P check_core_includes.cmake
#
# An include in angle brackets must be a C++ standard header (no ".h", no
# folder: <unistd.h>, <sys/stat.h>, <termios.h>, <linux/...> are the
# system's), and not one of the standard headers that reach the operating
# system themselves. An include in quotes must not climb out with "..".

cmake_minimum_required(VERSION 3.25)

set(standard_headers_reaching_the_system csignal filesystem fstream iostream thread)

file(GLOB core_files
  ${ROOT}/src/calendar/*.[ch]pp ${ROOT}/src/console/*.[ch]pp
  ${ROOT}/src/platform/host.hpp ${ROOT}/src/platform/error_codes.hpp)

set(faults "")
foreach(file ${core_files})
  file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include")
  file(RELATIVE_PATH name ${ROOT} ${file})
  foreach(line ${includes})
    if(line MATCHES "<([^>]*)>")
      set(header ${CMAKE_MATCH_1})
      if(header MATCHES "[./]" OR header IN_LIST standard_headers_reaching_the_system)
        string(APPEND faults "\n  ${name}: <${header}> is an operating-system header")
      endif()
    elseif(line MATCHES "\"([^\"]*)\"")
      set(header ${CMAKE_MATCH_1})
      if(header MATCHES "\\.\\.")
        string(APPEND faults "\n  ${name}: \"${header}\" reaches past the core's include root")
      endif()
    endif()
  endforeach()
endforeach()

if(faults)
  message(FATAL_ERROR "The core must reach the system only through platform/host.hpp:${faults}")
endif()
