#pragma once
// The program's command line: it takes no arguments and asks its questions,
// so only --help and --version are answered; anything else is refused
// before the terminal is touched.

namespace zolt {

// Answers the arguments after the program's name (argc > 1): the exit
// status, 0 for --help and --version, 2 for anything else.
int answer_arguments(int argc, const char* const* argv);

}  // namespace zolt
