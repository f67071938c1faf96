#pragma once
// The terminal's modes: those the program runs it in, made from the modes
// found, and setting modes once the output written under the old ones has
// gone.

#include <termios.h>

namespace zolt::platform {

// The modes for the run. Every key arrives as its bytes at once: no echo, no
// line editing, no flow control, no translation of Enter; reads never block
// (poll(2) does the waiting). While the keyboard is read, no key sends a
// signal either: Ctrl-C, Ctrl-Z and Ctrl-\ are keys. While it is not
// (standard input redirected), the signal keys work as the shell had them,
// so that they act on the whole pipeline as for any program.
termios run_modes(termios found, bool keyboard_read);

// Sets a terminal's modes once its output has gone, unless told to end:
// then, and once the drain is interrupted by the ending signal, at once.
void set_modes_after_output(int fd, const termios& modes);

// How many of the bytes the terminal holds were typed under the modes
// found while those turned Enter into a line feed (ICRNL); 0 otherwise.
int cooked_bytes_waiting(int fd, const termios& found);

}  // namespace zolt::platform
