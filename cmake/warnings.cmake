# The warnings every Zolt build compiles the project's own code with; as
# errors where ZOLT_WARNINGS_AS_ERRORS is on (the test builds), so that a new
# warning fails `make test` while a newer compiler's new warning does not
# break a user's build of a release. Set per target, so code the project
# does not own (the test framework, any other library built beside it) keeps
# its own flags.
option(ZOLT_WARNINGS_AS_ERRORS "Treat compiler warnings as errors" OFF)

# zolt_warnings(target...): the warnings on each of the project's targets.
function(zolt_warnings)
  foreach(target ${ARGN})
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wconversion -Wsign-conversion -Wshadow
                                             $<$<BOOL:${ZOLT_WARNINGS_AS_ERRORS}>:-Werror>)
  endforeach()
endfunction()
