# Fails when the core library needs a symbol from outside itself that is
# neither the C++ standard library's nor the compiler's own. The include
# check reads header names only; this reads what the compiled core needs
# (nm -u), so a call of fopen, getenv or time, or a Linux-host function
# declared by hand, fails the build too. The core reaches the machine only
# through the host interfaces it is given.
#   cmake -DNM=<nm> -DLIBRARY=<archive or object...> [-DSANITIZED=ON] -P check_core_symbols.cmake
# LIBRARY may list several files (separated by ";"); a symbol any of them
# defines is the core's own.

cmake_minimum_required(VERSION 3.25)

# What the core may need, as regular expressions on nm's demangled names.
set(allowed
  # The C++ run time: allocation, exceptions and unwinding, type information
  # and the destructors of statics.
  "^operator (new|delete)(\\[\\])?\\("
  "^__cxa_[a-z_]+$"
  "^__gxx_personality_v0$"
  "^_Unwind_[A-Za-z_]+$"
  "^(vtable|typeinfo|typeinfo name) for __cxxabiv1::"
  "^__dso_handle$"
  "^__stack_chk_(fail|guard)$"
  "^_GLOBAL_OFFSET_TABLE_$"
  # The C++ standard library's own code (what of it reaches the system is
  # refused below).
  "^std::"
  "^(vtable|typeinfo|typeinfo name|VTT|construction vtable) for std::"
  # Memory and text functions that the compiler emits or the standard
  # headers call.
  "^(memchr|memcmp|memcpy|memmove|memset|strlen|strnlen|strcmp|strncmp|strchr|strrchr)$"
  # Numbers to and from text, in memory.
  "^(snprintf|vsnprintf|strtof|strtod|strtold|strtol|strtoll|strtoul|strtoull)$"
  # The mathematical functions.
  "^(abs|labs|llabs|fabs[fl]?|fmod[fl]?|remainder[fl]?|trunc[fl]?|floor[fl]?|ceil[fl]?|round[fl]?|l?lround[fl]?)$"
  "^(nearbyint[fl]?|rint[fl]?|l?lrint[fl]?|modf[fl]?|frexp[fl]?|ldexp[fl]?|scalbn[fl]?|copysign[fl]?)$"
  "^(sqrt|cbrt|hypot|pow|exp|exp2|expm1|log|log10|log2|log1p|sin|cos|tan|asin|acos|atan|atan2)[fl]?$"
  # std::abort, behind an end the host makes unreachable.
  "^abort$")

# Parts of the standard library that reach the system: files, the standard
# streams, clocks and time zones, threads, randomness, named locales.
set(refused
  "std::(__fs::)?filesystem::"
  "std::(__cxx11::)?basic_(filebuf|ifstream|ofstream|fstream)<"
  "std::__basic_file<"
  "std::w?(cin|cout|cerr|clog)$"
  "std::ios_base::Init::"
  "std::chrono::"
  "std::(thread|jthread|this_thread)(::|$)"
  "std::random_device::"
  "std::locale::locale\\((char const\\*|std::)")

if(SANITIZED)
  # The sanitizers' checks and the fuzzer's coverage counters.
  list(APPEND allowed "^__(asan|ubsan|sanitizer|sancov)_" "^__(start|stop)___sancov_")
endif()

function(allowed_symbol symbol result)
  # glibc's names for checked and newer-standard variants of the same
  # functions: __memcpy_chk, __isoc23_strtol.
  string(REGEX REPLACE "^__(.+)_chk$" "\\1" plain "${symbol}")
  string(REGEX REPLACE "^__isoc(99|23)_" "" plain "${plain}")
  foreach(pattern ${refused})
    if(plain MATCHES "${pattern}")
      set(${result} FALSE PARENT_SCOPE)
      return()
    endif()
  endforeach()
  foreach(pattern ${allowed})
    if(plain MATCHES "${pattern}")
      set(${result} TRUE PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${result} FALSE PARENT_SCOPE)
endfunction()

# nm's output as a list of lines. Demangled names hold no ";" but may hold
# brackets, which a CMake list reads only when balanced on one line (as
# "[abi:cxx11]" is).
function(nm_lines output)
  execute_process(COMMAND ${NM} ${ARGN} ${LIBRARY} OUTPUT_VARIABLE text RESULT_VARIABLE status ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${NM} ${ARGN} failed on ${LIBRARY}: ${errors}")
  endif()
  string(REPLACE ";" "," text "${text}")
  string(REPLACE "\n" ";" text "${text}")
  set(${output} "${text}" PARENT_SCOPE)
endfunction()

# Every global symbol the core defines.
nm_lines(defined_lines --defined-only --extern-only --demangle)
set(defined "")
foreach(line IN LISTS defined_lines)
  if(line MATCHES "^[0-9a-fA-F]* [A-Za-z] (.+)$")
    list(APPEND defined "${CMAKE_MATCH_1}")
  endif()
endforeach()

# Every symbol an object of the core needs and nothing of the core defines.
nm_lines(needed_lines --undefined-only --demangle)
list(LENGTH LIBRARY files)
set(object "")
if(files EQUAL 1)
  get_filename_component(object "${LIBRARY}" NAME)
endif()
set(faults "")
foreach(line IN LISTS needed_lines)
  if(line MATCHES "^ +[Uw] (.+)$")
    set(symbol "${CMAKE_MATCH_1}")
    if(NOT symbol IN_LIST defined)
      allowed_symbol("${symbol}" ok)
      if(NOT ok)
        string(APPEND faults "\n  ${object} needs ${symbol}")
      endif()
    endif()
  elseif(line MATCHES "^(.+):$")
    get_filename_component(object "${CMAKE_MATCH_1}" NAME)
  endif()
endforeach()

if(faults)
  message(FATAL_ERROR
    "The core must reach the system only through platform/host.hpp, but it needs symbols that are neither its "
    "own nor the C++ standard library's or the compiler's:${faults}\n"
    "(What the core may need is listed in cmake/check_core_symbols.cmake.)")
endif()
