#include "platform/linux/process/exit_stack.hpp"

#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <stdexcept>

namespace zolt::platform {

namespace {

struct UndoStep {
    enum class Kind { Write, Modes, Close };
    Kind kind;
    int fd;
    termios modes;
    char bytes[32];
    std::size_t length;
};

std::array<UndoStep, 16> steps;
// Read by the signal handlers: a step is complete before it is counted.
volatile std::sig_atomic_t step_count = 0;

UndoStep& new_step(UndoStep::Kind kind) {
    if (step_count == static_cast<std::sig_atomic_t>(steps.size())) throw std::logic_error("exit stack full");
    UndoStep& step = steps[static_cast<std::size_t>(step_count)];
    step = {};
    step.kind = kind;
    return step;
}

// Counts the step new_step gave out, now complete.
void commit_step() {
    std::atomic_signal_fence(std::memory_order_seq_cst);
    step_count = step_count + 1;
}

// Async-signal-safe: write, tcsetattr and close only.
void run(const UndoStep& step) {
    switch (step.kind) {
        case UndoStep::Kind::Write: {
            std::size_t done = 0;
            while (done < step.length) {
                const ssize_t n = ::write(step.fd, step.bytes + done, step.length - done);
                if (n > 0)
                    done += static_cast<std::size_t>(n);
                else if (n < 0 && errno == EINTR)
                    continue;
                else
                    break;
            }
            break;
        }
        case UndoStep::Kind::Modes: tcsetattr(step.fd, TCSANOW, &step.modes); break;
        case UndoStep::Kind::Close: ::close(step.fd); break;
    }
}

bool gives_the_terminal_back(const UndoStep& step) {
    return step.kind == UndoStep::Kind::Write || step.kind == UndoStep::Kind::Modes;
}

// Takes the top step off the stack before it runs.
const UndoStep& pop_step() {
    const std::sig_atomic_t top = step_count - 1;
    step_count = top;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    return steps[static_cast<std::size_t>(top)];
}

}  // namespace

void push_undo_write(int fd, std::string_view bytes) {
    if (bytes.size() > sizeof(UndoStep::bytes)) throw std::logic_error("undo bytes too long");
    UndoStep& step = new_step(UndoStep::Kind::Write);
    step.fd = fd;
    std::memcpy(step.bytes, bytes.data(), bytes.size());
    step.length = bytes.size();
    commit_step();
}

void push_undo_modes(int fd, const termios& modes) {
    UndoStep& step = new_step(UndoStep::Kind::Modes);
    step.fd = fd;
    step.modes = modes;
    commit_step();
}

void push_undo_close(int fd) {
    UndoStep& step = new_step(UndoStep::Kind::Close);
    step.fd = fd;
    commit_step();
}

void restore_terminal_for_stop() {
    for (std::size_t i = static_cast<std::size_t>(step_count); i-- > 0;)
        if (gives_the_terminal_back(steps[i])) run(steps[i]);
}

std::size_t exit_stack_size() { return static_cast<std::size_t>(step_count); }

void restore_terminal_for_exit() {
    while (step_count > 0) {
        const UndoStep& step = pop_step();
        if (gives_the_terminal_back(step)) run(step);
    }
}

void unwind_exit_stack(std::size_t mark) {
    while (static_cast<std::size_t>(step_count) > mark) run(pop_step());
}

}  // namespace zolt::platform
