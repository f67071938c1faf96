// File names with letters beyond ASCII, through the real program, typed at
// a terminal (UTF-8, as Linux terminals are) and on redirected input: one
// name is one file wherever it was typed, an existing file is found and
// asked about, and a name the program makes is valid UTF-8, the characters
// the user sees.

#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <string>
#include <vector>

#include "support/expected_calendar.hpp"
#include "support/files.hpp"
#include "support/output_text.hpp"
#include "support/program_run.hpp"
#include "support/pty_session.hpp"
#include "support/transcript.hpp"

namespace zolt::testing {
namespace {

using namespace transcript;
namespace fs = std::filesystem;

enum class Typed { AtTheTerminal, FromAPipe, FromAFile };

std::string describe(Typed typed) {
    return typed == Typed::AtTheTerminal ? "at the terminal"
           : typed == Typed::FromAPipe   ? "from a pipe"
                                         : "from a file";
}

std::string file_dialogue(const std::string& name) {
    return year_prompt + line("2024") + destination_prompt + line("f") + file_prompt + line(name);
}

// Runs the year to the file `name` in `directory`, answering y should the
// program ask whether to replace it (when `expected`, at the terminal);
// whether it asked. Redirected, the transcript is checked too.
bool run_to_file(Typed typed, const fs::path& directory, const std::string& name, bool expected) {
    if (typed == Typed::AtTheTerminal) {
        const fs::path previous = fs::current_path();
        fs::current_path(directory);
        PtySession session(ZOLT_EXECUTABLE, false);
        fs::current_path(previous);
        EXPECT_TRUE(session.wait_for_text(year_prompt));
        session.type("2024\r");
        EXPECT_TRUE(session.wait_for_text(destination_prompt));
        session.type("f\r");
        EXPECT_TRUE(session.wait_for_text(file_prompt));
        session.type(name + "\r");
        if (expected && session.wait_for_text(overwrite_prompt)) session.type("y\r");
        const auto end = session.wait_for_end(std::chrono::seconds(30));
        EXPECT_TRUE(end && end->status == 0) << (end ? testing::describe(*end) : "no end");
        return session.terminal().received().find(overwrite_prompt) != std::string::npos;
    }
    const std::string input = "2024\rf\r" + name + "\ry\r";
    RunOptions options;
    options.working_directory = directory;
    const TemporaryDirectory elsewhere;
    if (typed == Typed::FromAPipe) {
        options.input = StandardInput::of(input);
    } else {
        write_file(elsewhere.path / "input", input);
        options.input = StandardInput::from_file(elsewhere.path / "input");
    }
    const RunResult result = run_zolt(options);
    const bool asked = result.output.starts_with(file_dialogue(name) + overwrite_prompt);
    EXPECT_EQ(result.status, 0) << testing::describe(result);
    EXPECT_EQ(escaped(result.output), escaped(file_dialogue(name) + (asked ? overwrite_prompt + line("y") : "")));
    return asked;
}

const Typed every_way[] = {Typed::AtTheTerminal, Typed::FromAPipe, Typed::FromAFile};

// café.txt exists: typed as café.txt it is found, asked about and replaced,
// and no second file appears beside it.
TEST(NonAsciiNames, AnExistingFileIsAskedAboutAndReplacedWhereverTheNameWasTyped) {
    for (const Typed typed : every_way) {
        SCOPED_TRACE(describe(typed));
        TemporaryDirectory directory;
        write_file(directory.path / "café.txt", "old");
        EXPECT_TRUE(run_to_file(typed, directory.path, "café.txt", true))
            << "the file-exists test did not find café.txt";
        EXPECT_EQ(directory_names(directory.path), std::vector<std::string>{"café.txt"});
        EXPECT_TRUE(read_file(directory.path / "café.txt") == year_bytes(2024));
    }
    std::cout << "faults: café.txt typed at the terminal, from a pipe, from a file: asked about and replaced"
              << std::endl;
}

// A new name: upper-cased as the PC does (a to z only), fitted to eight and
// three characters, not bytes, and made in UTF-8.
TEST(NonAsciiNames, ANewFileIsNamedInTheCharactersTyped) {
    struct Case {
        std::string typed;
        std::string made;
    };
    const Case cases[] = {
        {"naïve.txt", "NAïVE.TXT"},      {"ñandú½.txt", "ñANDú½.TXT"}, {"éééééééé.txt", "éééééééé.TXT"},
        {"ééééééééxyz", "éééééééé.XYZ"}, {"░▒▓.αßπ", "░▒▓.αßπ"},
    };
    for (const Typed typed : every_way) {
        for (const Case& c : cases) {
            SCOPED_TRACE(describe(typed) + ": " + c.typed);
            TemporaryDirectory directory;
            EXPECT_FALSE(run_to_file(typed, directory.path, c.typed, false));
            EXPECT_EQ(directory_names(directory.path), std::vector<std::string>{c.made});
            EXPECT_TRUE(fs::exists(directory.path / c.made) && read_file(directory.path / c.made) == year_bytes(2024));
        }
    }
}

// Redirected input that is no UTF-8 text: a byte that begins no UTF-8
// sequence is the PC's character of that byte, as in a PC text file (the
// Latin-1 é, 0xE9, is the PC's Θ; the PC's own é, 0x82, is é); a character
// the PC's code page lacks is left out, as no key types it at the terminal.
// The name made is valid UTF-8 all the same, and the transcript shows what
// the program took.
TEST(NonAsciiNames, RedirectedBytesOfNoUtf8AreThePcsCharacters) {
    struct Case {
        std::string input;
        std::string echoed;
        std::string made;
    };
    const Case cases[] = {
        {"caf\xe9.txt", "cafΘ.txt", "CAFΘ.TXT"},
        {"caf\x82.txt", "café.txt", "CAFé.TXT"},
        {"caf\xc3.txt", "caf├.txt", "CAF├.TXT"},
        {"caf€.txt", "caf.txt", "CAF.TXT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(escaped(c.input));
        TemporaryDirectory directory;
        RunOptions options;
        options.working_directory = directory.path;
        options.input = StandardInput::of("2024\rf\r" + c.input + "\r");
        const RunResult result = run_zolt(options);
        EXPECT_EQ(result.status, 0) << testing::describe(result);
        EXPECT_EQ(escaped(result.output), escaped(file_dialogue(c.echoed)));
        EXPECT_EQ(directory_names(directory.path), std::vector<std::string>{c.made});
    }
}

}  // namespace
}  // namespace zolt::testing
