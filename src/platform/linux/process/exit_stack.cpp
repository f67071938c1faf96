#include "platform/linux/process/exit_stack.hpp"

#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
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
// Read by the signal handlers, which may run on another thread than the
// program's (see signals.hpp): a step is complete before it is counted.
std::atomic<int> step_count{0};
static_assert(std::atomic<int>::is_always_lock_free, "read and written by signal handlers");

UndoStep& new_step(UndoStep::Kind kind) {
    if (step_count == static_cast<int>(steps.size())) throw std::logic_error("exit stack full");
    UndoStep& step = steps[static_cast<std::size_t>(step_count)];
    step = {};
    step.kind = kind;
    return step;
}

// Counts the step new_step gave out, now complete.
void commit_step() { ++step_count; }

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

// Takes the top step off the stack before it runs, so that each step runs
// once even when two threads restore the terminal at once; nullptr once the
// stack is empty.
const UndoStep* pop_step() {
    int top = step_count;
    while (top > 0 && !step_count.compare_exchange_weak(top, top - 1)) {
    }
    return top > 0 ? &steps[static_cast<std::size_t>(top - 1)] : nullptr;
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
    while (const UndoStep* step = pop_step())
        if (gives_the_terminal_back(*step)) run(*step);
}

void unwind_exit_stack(std::size_t mark) {
    while (static_cast<std::size_t>(step_count) > mark)
        if (const UndoStep* step = pop_step()) run(*step);
}

}  // namespace zolt::platform
