# The core's symbol check on planted objects: each object beside the real
# core calls into the system past the host interfaces in one way, and the
# check must refuse it, naming the object and the symbol; the core alone
# and an object that uses only the standard library pass.
#   cmake -DCXX=<compiler> -DNM=<nm> -DCORE=<libzolt_core.a> -DROOT=<repository>
#         -DWORK=<scratch folder> [-DSANITIZED=ON] -P core_symbols_test.cmake

cmake_minimum_required(VERSION 3.25)

set(check ${ROOT}/cmake/check_core_symbols.cmake)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(failures "")

# run_check(output status files...): the check on the files.
function(run_check output status)
  execute_process(COMMAND ${CMAKE_COMMAND} -DNM=${NM} "-DLIBRARY=${ARGN}" -DSANITIZED=${SANITIZED} -P ${check}
                  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE result)
  set(${output} "${out}${err}" PARENT_SCOPE)
  set(${status} ${result} PARENT_SCOPE)
endfunction()

# plant(name expected source): the object `name`.o, compiled from source,
# beside the core; `expected` is the symbol the check must name, or empty
# when the check must pass.
function(plant name expected source)
  file(WRITE ${WORK}/${name}.cpp "${source}\n")
  execute_process(COMMAND ${CXX} -std=c++20 -c ${WORK}/${name}.cpp -o ${WORK}/${name}.o
                  ERROR_VARIABLE errors RESULT_VARIABLE compiled)
  if(NOT compiled EQUAL 0)
    message(FATAL_ERROR "the planted ${name}.cpp does not compile: ${errors}")
  endif()
  run_check(output status ${WORK}/${name}.o ${CORE})
  if(expected STREQUAL "")
    if(NOT status EQUAL 0)
      string(APPEND failures "\n${name}: refused, though it uses only the standard library:\n${output}")
    endif()
  elseif(status EQUAL 0)
    string(APPEND failures "\n${name}: passed the check")
  else()
    string(FIND "${output}" "${name}.o needs ${expected}" at)
    if(at EQUAL -1)
      string(APPEND failures "\n${name}: refused without naming \"${name}.o needs ${expected}\":\n${output}")
    endif()
  endif()
  set(failures "${failures}" PARENT_SCOPE)
endfunction()

run_check(output status ${CORE})
if(NOT status EQUAL 0)
  string(APPEND failures "\nthe core alone was refused:\n${output}")
endif()

plant(fopen_plant "fopen" [[
#include <cstdio>
void write_somewhere() { if (std::FILE* file = std::fopen("x", "w")) std::fclose(file); }]])
plant(getenv_plant "getenv" [[
#include <cstdlib>
const char* home() { return std::getenv("HOME"); }]])
plant(time_plant "time" [[
#include <ctime>
long now() { return static_cast<long>(std::time(nullptr)); }]])
# A function of the Linux host, declared by hand instead of through its header.
plant(host_function_plant "zolt::platform::file_error(zolt::platform::FileStep, int)" [[
#include <cstdint>
namespace zolt::platform {
enum class FileStep { Search };
std::uint8_t file_error(FileStep step, int errno_value);
}
int code() { return zolt::platform::file_error(zolt::platform::FileStep::Search, 2); }]])
# A system call declared by hand.
plant(system_call_plant "open" [[
extern "C" int open(const char* path, int flags, ...);
int opened() { return open("x", 0); }]])
# The standard library's own ways to the system.
plant(clock_plant "std::chrono::" [[
#include <chrono>
long ticks() { return std::chrono::system_clock::now().time_since_epoch().count(); }]])
plant(file_stream_plant "std::basic_ofstream<" [[
#include <fstream>
void write_somewhere() { std::ofstream("x") << "x"; }]])
# What the core's own code does: texts, numbers, exceptions.
plant(standard_library_plant "" [[
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
std::string text(double value) {
    char digits[32];
    std::snprintf(digits, sizeof digits, "%g", std::strtod("1.5", nullptr) + value);
    if (digits[0] == 0) throw std::runtime_error("empty");
    return std::string(digits) + std::to_string(value);
}]])

if(failures)
  message(FATAL_ERROR "The core's symbol check:${failures}")
endif()
message(STATUS "the core's symbol check refuses each planted way past the host interfaces")
