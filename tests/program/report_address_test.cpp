// The report's address is the place of the calendar's call of the operation
// that failed: one address per call in the calendar, whatever rule inside
// the operation failed, and the same in every run.

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "support/files.hpp"
#include "support/output_text.hpp"
#include "support/program_run.hpp"

namespace zolt::testing {
namespace {

// The "XXXX:XXXX" of the run's report; empty without one.
std::string address_of(const RunResult& result) {
    constexpr std::string_view at = " at address ";
    const std::size_t found = result.output.find(at);
    return found == std::string::npos ? std::string() : result.output.substr(found + at.size(), 9);
}

RunResult run_with(const std::string& input) {
    TemporaryDirectory directory;
    RunOptions options;
    options.input = StandardInput::of(input);
    options.working_directory = directory.path;
    return run_zolt(options);
}

// Input ending at each of the four questions: four places, four addresses,
// each the same when the run is repeated.
TEST(ReportAddress, EachQuestionWhoseInputEndsHasItsOwnAddress) {
    const std::map<std::string, std::string> questions = {
        {"the year prompt", ""},
        {"the destination prompt", "2024\r"},
        {"the file name prompt", "2024\rf\r"},
        {"the printer prompt", "2024\rp\r"},
    };
    std::set<std::string> addresses;
    for (const auto& [question, input] : questions) {
        const RunResult first = run_with(input);
        const RunResult again = run_with(input);
        ASSERT_EQ(first.status, 255) << question << ": " << describe(first);
        EXPECT_NE(first.output.find("Input past end of file"), std::string::npos) << question;
        EXPECT_EQ(address_of(first), address_of(again)) << question;
        addresses.insert(address_of(first));
    }
    EXPECT_EQ(addresses.size(), questions.size()) << "two questions share an address";
}

// The file-exists test fails by several rules of the file name (a bad
// character, ".." above the root, a second dot, a dot run, another drive):
// one call in the calendar, one address.
TEST(ReportAddress, EveryRuleOfTheFileExistsTestGivesTheAddressOfItsCall) {
    std::set<std::string> addresses;
    for (const std::string name : {"a<b", "\\..\\x", "a.b.c", "..x", "d:x"}) {
        const RunResult result = run_with("2024\rf\r" + name + "\r");
        ASSERT_EQ(result.status, 255) << name << ": " << describe(result);
        addresses.insert(address_of(result));
    }
    EXPECT_EQ(addresses.size(), 1u);
    const RunResult past_end = run_with("2024\rf\r");
    EXPECT_EQ(addresses.count(address_of(past_end)), 0u) << "the file-exists test has the file prompt's address";
}

}  // namespace
}  // namespace zolt::testing
