# The warnings every Zolt build compiles with; as errors where
# ZOLT_WARNINGS_AS_ERRORS is on (the test builds), so that a new warning
# fails `make test` while a newer compiler's new warning does not break a
# user's build of a release.
option(ZOLT_WARNINGS_AS_ERRORS "Treat compiler warnings as errors" OFF)

add_compile_options(-Wall -Wextra -Wpedantic -Wconversion -Wsign-conversion -Wshadow)
if(ZOLT_WARNINGS_AS_ERRORS)
  add_compile_options(-Werror)
endif()
