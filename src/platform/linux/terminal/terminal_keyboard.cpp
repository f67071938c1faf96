#include "platform/linux/terminal/terminal_keyboard.hpp"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "platform/linux/process/signals.hpp"
#include "platform/linux/terminal/terminal_display.hpp"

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
            case KeyEvent::Kind::Key: k.keys.push_back(event.key); break;
            case KeyEvent::Kind::CursorReport: k.report = event.report; break;
            case KeyEvent::Kind::Unmappable: k.keys.emplace_back(KeyboardEvent::Kind::Untypeable); break;
            case KeyEvent::Kind::ModeReport:
                if (event.number == meta_sends_escape_mode) k.meta_sends_esc = event.value;
                break;
            case KeyEvent::Kind::CursorStyle: k.cursor_style = event.value; break;
        }
    }
    k.events.clear();
}

// After a stop the terminal is the program's again: its raw modes, and the
// display's set-up and cursor sent again. In the background the modes
// cannot be set: the terminal's SIGTTOU stops the program again until it is
// in the foreground. A new size goes to the display. Either way the next
// wait tells the console, which draws the display again.
void follow_terminal(TerminalKeyboard& k) {
    const TerminalChanges changes = take_terminal_changes();
    if (!k.display || (!changes.resumed && !changes.resized)) return;
    if (changes.resumed && k.raw_modes) tcsetattr(k.fd, TCSADRAIN, &*k.raw_modes);
    const std::optional<Size> size = terminal_size(k.fd);
    const bool resized = size && (size->columns != k.display->columns() || size->rows != k.display->rows());
    if (resized) k.display->resize(size->columns, size->rows);
    if (changes.resumed) k.display->retake();
    k.display->flush();
    if (resized || changes.resumed) k.change_untold = true;
}

// Reads what the terminal has sent, waiting up to `timeout` for it (-1:
// without limit), then resolves a sequence left unfinished long enough.
void read_input(TerminalKeyboard& k, int timeout) {
    // A change already recorded is followed without waiting.
    const short ready = wait_beside_signals(k.fd, POLLIN, terminal_changed() ? 0 : timeout);
    throw_if_ending();
    follow_terminal(k);
    if (ready & POLLIN) {
        unsigned char bytes[256];
        const ssize_t n = ::read(k.fd, bytes, sizeof bytes);
        if (n > 0) {
            const milliseconds at = now();
            for (ssize_t i = 0; i < n; ++i) decode_byte(k.decoder, bytes[i], at, k.events);
        } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
            k.hung_up = true;
        }
    } else if (ready != 0) {
        k.hung_up = true;  // POLLHUP, POLLERR or POLLNVAL with nothing to read
    }
    decode_silence(k.decoder, now(), k.events);
    take_events(k);
}

// Milliseconds until the unfinished sequence is resolved; -1 when none is.
int silence_timeout(const KeyDecoder& decoder) {
    const std::optional<milliseconds> deadline = decoder_deadline(decoder);
    if (!deadline) return -1;
    return static_cast<int>(std::max<milliseconds::rep>(0, (*deadline - now()).count()));
}

KeyboardEvent take_key(TerminalKeyboard& k) {
    const KeyboardEvent key = k.keys.front();
    k.keys.pop_front();
    return key;
}

}  // namespace

TerminalKeyboard::TerminalKeyboard(int terminal_fd, LinuxStreams* flushed_streams)
    : fd(terminal_fd), streams(flushed_streams) {}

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
        if (streams) streams->flush();
        read_input(*this, silence_timeout(decoder));
    }
}

bool TerminalKeyboard::display_changed() {
    follow_terminal(*this);
    return std::exchange(change_untold, false);
}

void TerminalKeyboard::discard_typeahead() {
    tcflush(fd, TCIFLUSH);
    keys.clear();
    reset_decoder(decoder);
}

std::optional<Position> ask_terminal(TerminalKeyboard& k, TerminalDisplay& display, bool ask_modes,
                                     milliseconds limit) {
    k.report.reset();
    k.decoder.report_requested = true;
    k.decoder.style_requested = ask_modes;
    // Terminals answer in order, so the cursor position, asked last, comes
    // last; one that knows neither DECRQSS nor DECRQM passes over them.
    constexpr std::string_view modes =
        "\x1bP$q q\x1b\\"
        "\x1b[?1036$p";
    if (ask_modes) display.ask(modes);
    display.ask("\x1b[6n");
    display.flush();
    const milliseconds deadline = now() + limit;
    while (!k.report && !k.hung_up) {
        const milliseconds left = deadline - now();
        if (left.count() <= 0) break;
        read_input(k, static_cast<int>(left.count()));
    }
    k.decoder.report_requested = false;
    k.decoder.style_requested = false;
    return k.report;
}

std::optional<Size> terminal_size(int fd) {
    winsize size{};
    if (ioctl(fd, TIOCGWINSZ, &size) != 0) return std::nullopt;
    return usable_size(size.ws_col, size.ws_row);
}

std::optional<Size> usable_size(int columns, int rows) {
    constexpr int most = 1000;
    if (columns < 1 || columns > most || rows < 2 || rows > most) return std::nullopt;
    return Size{columns, rows};
}

}  // namespace zolt::platform
