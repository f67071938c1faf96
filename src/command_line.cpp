#include "command_line.hpp"

#include <cstdio>
#include <span>
#include <string>
#include <string_view>

namespace zolt {
namespace {

constexpr std::string_view help_text =
    "Usage: zolt\n"
    "Writes a calendar of a whole year, one month per page, to the terminal, a\n"
    "printer or a file.\n"
    "zolt takes no arguments: it asks for the year and where the calendar goes,\n"
    "at the terminal, or reads the answers from standard input when standard\n"
    "input and output are redirected.\n"
    "  zolt --help      shows this text\n"
    "  zolt --version   shows the version\n"
    "The manual page tells the rest: man zolt\n";

// The argument as it can be shown on a terminal: control bytes written as
// \xHH, so that an argument cannot send the terminal a sequence.
std::string shown(std::string_view argument) {
    constexpr std::string_view digits = "0123456789abcdef";
    std::string text;
    for (const char c : argument) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) {
            text += "\\x";
            text += digits[byte >> 4U];
            text += digits[byte & 0xfU];
        } else {
            text += c;
        }
    }
    return text;
}

// Standard output takes the whole text, or the failure is said and counted.
int answer(std::string_view text) {
    if (std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0) return 0;
    std::perror("zolt: standard output");
    return 1;
}

}  // namespace

int answer_arguments(int argc, const char* const* argv) {
    const std::span<const char* const> arguments(argv + 1, static_cast<std::size_t>(argc - 1));
    if (arguments.size() == 1 && std::string_view(arguments[0]) == "--help") return answer(help_text);
    if (arguments.size() == 1 && std::string_view(arguments[0]) == "--version")
        return answer("zolt " ZOLT_VERSION "\n");
    // The first argument that is not --help or --version alone.
    std::string_view refused = arguments[0];
    if (refused == "--help" || refused == "--version") refused = arguments[1];
    std::fprintf(stderr, "zolt: unexpected argument '%s': zolt takes none and asks its questions (see zolt --help)\n",
                 shown(refused).c_str());
    return 2;
}

}  // namespace zolt
