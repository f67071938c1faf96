// The built program's command line: --help and --version are answered on
// standard output, anything else is refused on standard error with status 2,
// before the terminal is touched; without arguments the dialogue starts.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/output_text.hpp"
#include "support/program_run.hpp"
#include "support/pseudo_terminal.hpp"

namespace zolt::testing {
namespace {

struct ArgumentCase {
    const char* name;
    std::vector<std::string> arguments;
    int status;
    std::string output;  // standard output; for --help its first line
    std::string error_output;
};

void PrintTo(const ArgumentCase& c, std::ostream* os) { *os << c.name; }

std::string refusal(const std::string& shown) {
    return "zolt: unexpected argument '" + shown + "': zolt takes none and asks its questions (see zolt --help)\n";
}

class Arguments : public ::testing::TestWithParam<ArgumentCase> {};

TEST_P(Arguments, AreAnsweredOrRefusedBeforeAnyQuestion) {
    const ArgumentCase& c = GetParam();
    RunOptions options;
    options.arguments = c.arguments;
    options.input = StandardInput::of("2024\rf\ryear.txt\r");  // never read
    const RunResult result = run_zolt(options);
    EXPECT_EQ(result.status, c.status) << describe(result);
    EXPECT_EQ(escaped(result.output.substr(0, result.output.find('\n') + 1)), escaped(c.output));
    EXPECT_EQ(escaped(result.error_output), escaped(c.error_output));
}

INSTANTIATE_TEST_SUITE_P(
    CommandLine, Arguments,
    ::testing::Values(ArgumentCase{"Version", {"--version"}, 0, "zolt " ZOLT_VERSION "\n", ""},
                      ArgumentCase{"Help", {"--help"}, 0, "Usage: zolt\n", ""},
                      ArgumentCase{"AWord", {"foo"}, 2, "", refusal("foo")},
                      ArgumentCase{"AnOption", {"-y"}, 2, "", refusal("-y")},
                      ArgumentCase{"AYear", {"2024"}, 2, "", refusal("2024")},
                      ArgumentCase{"Empty", {""}, 2, "", refusal("")},
                      ArgumentCase{"MoreAfterHelp", {"--help", "2024"}, 2, "", refusal("2024")},
                      ArgumentCase{"BothAnswers", {"--version", "--help"}, 2, "", refusal("--help")},
                      ArgumentCase{"ControlBytes", {"\x1b[2J\x07"}, 2, "", refusal("\\x1b[2J\\x07")}),
    [](const ::testing::TestParamInfo<ArgumentCase>& param_info) { return param_info.param.name; });

// The help says what the program does, that it takes no arguments and
// asks, and where the manual page is, in a few lines that fit 80 columns.
TEST(CommandLine, HelpSaysWhatTheProgramDoesAndWhereTheManualPageIs) {
    RunOptions options;
    options.arguments = {"--help"};
    const RunResult result = run_zolt(options);
    ASSERT_EQ(result.status, 0) << describe(result);
    for (const char* said : {"calendar of a whole year", "takes no arguments", "asks", "man zolt"})
        EXPECT_NE(result.output.find(said), std::string::npos) << said << " in:\n" << result.output;
    std::size_t lines = 0;
    for (std::size_t start = 0, end; (end = result.output.find('\n', start)) != std::string::npos; start = end + 1) {
        EXPECT_LE(end - start, 79u) << result.output.substr(start, end - start);
        ++lines;
    }
    EXPECT_LE(lines, 12u);
    EXPECT_EQ(result.output.back(), '\n');
}

// On a terminal, a refused argument leaves it exactly as it was: no mode
// changed, no byte written to it, nothing read from it.
TEST(CommandLine, ARefusedArgumentLeavesTheTerminalAlone) {
    PseudoTerminal terminal(PseudoTerminal::Mode::AsOpened);
    RunOptions options;
    options.arguments = {"--year"};
    options.terminal = terminal.device_path();
    options.time_limit = std::chrono::seconds(20);  // the dialogue would wait for keys
    const RunResult result = terminal.reading_while([&] { return run_zolt(options); });
    EXPECT_EQ(result.status, 2) << describe(result);
    EXPECT_EQ(escaped(result.error_output), escaped(refusal("--year")));
    EXPECT_EQ(escaped(terminal.received()), "");
    EXPECT_TRUE(terminal.settings_unchanged());
}

// A full standard output is a failure of --version, not a success.
TEST(CommandLine, AnAnswerThatCannotBeWrittenFails) {
    RunOptions options;
    options.arguments = {"--version"};
    options.output = StandardOutput::Closed;
    const RunResult result = run_zolt(options);
    EXPECT_EQ(result.status, 1) << describe(result);
    EXPECT_NE(result.error_output.find("zolt: standard output"), std::string::npos) << result.error_output;
}

}  // namespace
}  // namespace zolt::testing
