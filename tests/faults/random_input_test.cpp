// Random bytes on redirected standard input: a few hundred runs of the real
// program with fixed seeds, each in a fresh working directory (a file name
// it is given lands there) and with no printer port, so a printer answer
// ends with "Device unavailable". Every run must end with status 0 (the
// normal end, or "*Break*" after Ctrl-C) or with status 255 and a report
// line of the message catalogue; never a signal, a sanitizer report or a
// hang.

#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <random>
#include <regex>
#include <set>

#include "support/files.hpp"
#include "support/output_text.hpp"
#include "support/parallel_runs.hpp"
#include "support/program_run.hpp"

namespace zolt::testing {
namespace {

using namespace std::string_literals;

constexpr unsigned runs = 400;

// Every message the program can report.
const std::set<std::string> catalogue{"Syntax error",
                                      "Out of DATA",
                                      "Illegal function call",
                                      "Overflow",
                                      "Division by zero",
                                      "Type mismatch",
                                      "Out of string space",
                                      "Device timeout",
                                      "Device fault",
                                      "Out of paper",
                                      "Bad file name or number",
                                      "File not found",
                                      "File already open",
                                      "Device I/O error",
                                      "Disk full",
                                      "Input past end of file",
                                      "Bad file name",
                                      "Too many files",
                                      "Device unavailable",
                                      "Permission denied",
                                      "Disk not ready",
                                      "Disk-media error",
                                      "Path/File access error",
                                      "Path not found",
                                      "Unprintable error"};

// The answers of each question in turn, and of any question.
const std::vector<std::vector<std::string>> stages{
    {"d", "p", "f", "D", "P", "F", "x", "display"},
    {"1", "2", "3", "4", "0", "a", "cal.txt", "a.b", "x*", "\"q,r\"", "c:x", "d:x", "con", "nul", ""},
    {"y", "n", "Y", "N", "x"}};
const std::vector<std::string> answers{"2024", "1899", "2031", "1898", "2032", "d", "p", "f", "1", "y", "n", ""};
// The bytes of noise: the answer letters, the marks of numbers and file
// names, and the editing keys.
const std::string letters = "dpfynDPFYN";
const std::string marks = "abcehoxzABEHOXZ.&+-!#%@:*? ";
const std::string editing = "\x08\x1b\x15\x0b\x0e\x02\x06\x05\x12\x1d\x1c\x09\x07\x0c\x0a\x1a\x00\x7f"s;

// The random choices of one run, drawn in a fixed order from its seed.
struct Dice {
    std::mt19937 random;

    int pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(random); }
    template <class Choices>
    auto one_of(const Choices& choices) {
        return choices[static_cast<std::size_t>(pick(static_cast<int>(choices.size())))];
    }
};

// Digits, the answer letters, commas and quotes, the marks, control bytes
// (the editing keys, now and then Ctrl-C) and bytes above 127.
char noise_byte(Dice& dice) {
    const int kind = dice.pick(100);
    if (kind < 30) return static_cast<char>('0' + dice.pick(10));
    if (kind < 45) return dice.one_of(letters);
    if (kind < 52) return ',';
    if (kind < 58) return '"';
    if (kind < 75) return dice.one_of(marks);
    if (kind < 88) return dice.one_of(editing);
    if (kind < 89) return '\x03';  // Ctrl-C: the break
    return static_cast<char>(128 + dice.pick(128));
}

// Line `stage` of a run before its end: more often than not an answer of the
// question at that stage, else an answer of any question or noise.
std::string line_text(Dice& dice, std::size_t stage) {
    if (stage < stages.size() && dice.pick(10) < 6) return dice.one_of(stages[stage]);
    if (dice.pick(2) == 0) return dice.one_of(answers);
    std::string text;
    const int length = dice.pick(13);
    for (int i = 0; i < length; ++i) text += noise_byte(dice);
    return text;
}

// Mostly a carriage return; a line feed does nothing in the line, so the
// next answer runs on; now and then neither.
std::string line_end(Dice& dice) {
    const int end = dice.pick(10);
    if (end < 8) return "\r";
    if (end == 8) return "\n";
    return "";
}

// Lines biased toward what the dialogue takes, so that runs go on into the
// destination dialogue, the file and printer questions and the pages:
// years, answer letters, printer numbers and file names, mixed with noise.
// No "\" or "/": a name stays inside the working directory.
std::string random_input(unsigned seed) {
    Dice dice{std::mt19937(seed)};
    std::string bytes;
    // Half the runs begin with a year the prompt takes.
    if (dice.pick(2) == 0) bytes += std::to_string(1899 + dice.pick(133)) + "\r";
    const int lines = dice.pick(9);
    for (int line = 0; line < lines; ++line) {
        bytes += line_text(dice, static_cast<std::size_t>(line));
        bytes += line_end(dice);
    }
    return bytes;
}

struct Outcome {
    std::string ending;  // "status 0, normal end", "status 255, Disk full", ...
    bool sound;
    std::string detail;  // the run, for a failure message
};

Outcome classify(const RunResult& result) {
    static const std::regex report("\r\n([^\r\n]*) in module ZOLT     at address [0-9A-F]{4}:[0-9A-F]{4}\r\n$");
    if (result.timed_out) return {"hang", false, describe(result)};
    if (!result.status) return {"signal " + std::to_string(result.signal), false, describe(result)};
    if (!result.error_output.empty()) return {"standard error output", false, describe(result)};
    if (*result.status == 0) {
        const std::string_view output = result.output;
        const bool broke = output.size() >= 7 && output.substr(output.size() - 7) == "*Break*";
        return {broke ? "status 0, *Break*" : "status 0, normal end", true, {}};
    }
    std::smatch match;
    if (*result.status == 255 && std::regex_search(result.output, match, report) && catalogue.count(match[1]) != 0)
        return {"status 255, " + match[1].str(), true, {}};
    return {"status " + std::to_string(*result.status) + " without a report", false, describe(result)};
}

TEST(RandomInput, EveryRunEndsWithStatusZeroOrAReport) {
    std::vector<Outcome> outcomes(runs);
    in_parallel(runs, [&](std::size_t at) {
        TemporaryDirectory directory;
        RunOptions options;
        options.arguments = {"", "", ""};  // no printer ports
        options.input = StandardInput::of(random_input(static_cast<unsigned>(at) + 1));
        options.working_directory = directory.path;
        options.time_limit = std::chrono::seconds(30);
        outcomes[at] = classify(run_program(ZOLT_PRINTER_EXECUTABLE, options));
    });

    std::map<std::string, int> endings;
    for (unsigned at = 0; at < runs; ++at) {
        const Outcome& outcome = outcomes[at];
        ++endings[outcome.ending];
        if (!outcome.sound)
            ADD_FAILURE() << "seed " << at + 1 << " (input \"" << escaped(random_input(at + 1))
                          << "\"): " << outcome.ending << "\n"
                          << outcome.detail;
    }
    std::cout << "faults: random input runs " << runs << " (seeds 1 to " << runs << "):";
    const char* separator = " ";
    for (const auto& [ending, count] : endings) {
        std::cout << separator << ending << " " << count;
        separator = "; ";
    }
    std::cout << std::endl;
}

}  // namespace
}  // namespace zolt::testing
