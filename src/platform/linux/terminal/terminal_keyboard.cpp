/*
 * Bytes from the terminal go through the decoder into `events`, and from there keys join a queue
 * while reports are stored in `answers`. Polling, waiting and awaiting answers share that one
 * reading step, so whatever arrives during one of them is kept for the others. The same step has
 * the terminal follow its changes and leaves a flag, which is told once, by the next wait or
 * display_changed. A hang-up is also only flagged, so keys already queued are still handed out
 * first.
 */
#include "platform/linux/terminal/terminal_keyboard.hpp"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "platform/linux/process/signals.hpp"
#include "platform/linux/terminal/terminal.hpp"

namespace zolt::platform {

namespace {

using std::chrono::milliseconds;

constexpr int meta_sends_escape_mode = 1036;

milliseconds now() {
    return std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
}

// The keys into the queue, the answers kept.
void take_events(TerminalKeyboard& k) {
    for (const KeyEvent& event : k.events) {
        switch (event.kind) {
            case KeyEvent::Kind::Key: k.keys.emplace_back(event.key); break;
            case KeyEvent::Kind::CursorReport: k.answers.cursor = event.report; break;
            // Queued like a key, so that a wait ends for it too.
            case KeyEvent::Kind::Unmappable: k.keys.emplace_back(KeyboardEvent::Kind::Untypeable); break;
            case KeyEvent::Kind::ModeReport:
                if (event.number == meta_sends_escape_mode) k.answers.meta_sends_esc = event.value;
                break;
            case KeyEvent::Kind::CursorStyle: k.answers.cursor_style = event.value; break;
        }
    }
    // The batch is emptied, or the next read would queue the same keys again.
    k.events.clear();
}

// Reads what the terminal has sent, waiting up to `timeout` for it (-1:
// without limit), then resolves a sequence left unfinished long enough.
void read_input(TerminalKeyboard& k, int timeout) {
    // A change already recorded is followed without waiting.
    const short ready = wait_beside_signals(k.fd, POLLIN, terminal_changed() ? 0 : timeout);
    throw_if_ending();
    // Set but never cleared here: a change found during a poll must last until it is told.
    if (k.terminal.follow_changes()) k.change_untold = true;
    if (ready & POLLIN) {
        unsigned char bytes[256];
        const ssize_t n = ::read(k.fd, bytes, sizeof bytes);
        if (n > 0) {
            const milliseconds at = now();
            for (ssize_t i = 0; i < n; ++i) decode_byte(k.decoder, bytes[i], at, k.events);
        } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
            // Input was announced, so a read of nothing means the terminal has gone; EINTR and
            // EAGAIN leave the bytes for the next pass.
            k.hung_up = true;
        }
    } else if (ready != 0) {
        k.hung_up = true;  // POLLHUP, POLLERR or POLLNVAL with nothing to read
    }
    // After the new bytes, so that a sequence they complete is not resolved as unfinished.
    decode_silence(k.decoder, now(), k.events);
    take_events(k);
}

// Milliseconds until the unfinished sequence is resolved; -1 when none is.
int silence_timeout(const KeyDecoder& decoder) {
    const std::optional<milliseconds> deadline = decoder_deadline(decoder);
    if (!deadline) return -1;
    // A deadline 5 ms past gives 0, not -5, as a negative timeout would wait without limit.
    return static_cast<int>(std::max<milliseconds::rep>(0, (*deadline - now()).count()));
}

// The queue must not be empty.
KeyboardEvent take_key(TerminalKeyboard& k) {
    const KeyboardEvent key = k.keys.front();
    k.keys.pop_front();
    return key;
}

}  // namespace

TerminalKeyboard::TerminalKeyboard(int terminal_fd, Terminal& owner, LinuxStreams& flushed_streams, int cooked_bytes)
    : fd(terminal_fd), terminal(owner), streams(flushed_streams) {
    decoder.cooked_bytes_left = cooked_bytes;
}

std::optional<KeyboardEvent> TerminalKeyboard::poll() {
    throw_if_ending();
    if (keys.empty() && !hung_up) read_input(*this, 0);
    if (keys.empty()) return std::nullopt;
    return take_key(*this);
}

KeyboardEvent TerminalKeyboard::wait() {
    for (;;) {
        // A change of the display comes first, keys typed meanwhile after it.
        if (std::exchange(change_untold, false)) return KeyboardEvent(KeyboardEvent::Kind::DisplayChanged);
        if (!keys.empty()) return take_key(*this);
        throw_if_ending();  // a terminal that hangs up sends SIGHUP
        if (hung_up) return Key{0, 0};
        streams.flush();
        read_input(*this, silence_timeout(decoder));
    }
}

bool TerminalKeyboard::display_changed() {
    // A change that an earlier read found is reported here as well, then counts as told.
    if (terminal.follow_changes()) change_untold = true;
    return std::exchange(change_untold, false);
}

// Typed input can sit in the kernel's queue, in `keys` or half decoded, so all three are emptied.
void TerminalKeyboard::discard_typeahead() {
    tcflush(fd, TCIFLUSH);
    keys.clear();
    reset_decoder(decoder);
}

const TerminalAnswers& TerminalKeyboard::await_answers(bool modes, milliseconds limit) {
    // An older report would end the loop before the new answer came.
    answers.cursor.reset();
    decoder.report_requested = true;
    decoder.style_requested = modes;
    const milliseconds deadline = now() + limit;
    while (!answers.cursor && !hung_up) {
        const milliseconds left = deadline - now();
        if (left.count() <= 0) break;
        // A key or signal can end a read early, so each pass waits only for what is left: 120 ms
        // into a limit of 500, 380.
        read_input(*this, static_cast<int>(left.count()));
    }
    decoder.report_requested = false;
    decoder.style_requested = false;
    return answers;
}

}  // namespace zolt::platform
