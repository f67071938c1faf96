/*
 * Derives the run's terminal modes from those found, applies modes after pending output, and
 * counts the input typed before the switch.
 */
#include "platform/linux/terminal/terminal_modes.hpp"

#include <sys/ioctl.h>

#include <cerrno>

#include "platform/linux/process/signals.hpp"

namespace zolt::platform {

termios run_modes(termios found, bool keyboard_read) {
    termios modes = found;
    tcflag_t local_off = ECHO | ECHONL | ICANON | IEXTEN;
    if (keyboard_read) local_off |= ISIG;
    modes.c_lflag &= ~local_off;
    modes.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | ISTRIP);
    modes.c_cc[VMIN] = 0;
    modes.c_cc[VTIME] = 0;
    return modes;
}

void set_modes_after_output(int fd, const termios& modes) {
    for (;;) {
        // The drain waits for a terminal whose output has stopped.
        begin_blocking_call();
        // The ending signal is looked at again on each pass: one that interrupts the drain makes
        // the next pass immediate, while another signal only restarts the drain.
        const int set = tcsetattr(fd, ending_signal() != 0 ? TCSANOW : TCSADRAIN, &modes);
        const int failure = errno;
        end_blocking_call();
        if (set == 0 || failure != EINTR) return;
    }
}

int cooked_bytes_waiting(int fd, const termios& found) {
    int waiting = 0;
    // A count that cannot be read is taken as 0.
    if ((found.c_iflag & ICRNL) == 0 || ioctl(fd, FIONREAD, &waiting) != 0) return 0;
    return waiting;
}

}  // namespace zolt::platform
