// The destination dialogue of the built program with standard input and
// output redirected: transcripts byte for byte, the files left behind and
// the exit status.

#include <gtest/gtest.h>

#include <algorithm>

#include <sys/stat.h>
#include <unistd.h>

#include "support/expected_calendar.hpp"
#include "support/files.hpp"
#include "support/output_text.hpp"
#include "support/program_run.hpp"
#include "support/transcript.hpp"

namespace zolt::testing {
namespace {

using namespace transcript;
namespace fs = std::filesystem;

// What standard output holds once the year is answered: the prompt and the echoed line. Expected
// transcripts below are built up from it, prompt by prompt, in the order the program asks.
const std::string year_2024 = year_prompt + line("2024");

// GoogleTest builds a new fixture object for each test and each parameter, so every case has its
// own directory. Checks such as `names()` being empty rely on that: a file left by another case
// would show up in them.
class Dialogue : public ::testing::Test {
  protected:
    // Replaces whatever input `options` carries, but fills in the working directory only when it
    // is empty, so a test can start the program elsewhere, as FileNames does with "work". The
    // addresses in the output are masked here, which lets a transcript be compared with
    // `report(...)`; a test about the addresses themselves has to call `run_zolt` directly. In the
    // input, \r ends an answer.
    RunResult run(std::string input, RunOptions options = {}) {
        options.input = StandardInput::of(std::move(input));
        if (options.working_directory.empty()) options.working_directory = directory_.path;
        RunResult result = run_zolt(options);
        result.output = mask_addresses(result.output);
        return result;
    }
    fs::path path(const std::string& name) const { return directory_.path / name; }
    std::vector<std::string> names() const { return directory_names(directory_.path); }

    TemporaryDirectory directory_;
};

// The calendar in `file` is exactly that of `year`; on failure, where it
// first differs.
::testing::AssertionResult holds_calendar(const fs::path& file, int year) {
    // A missing file gets its own message, so that it is not mistaken for one with wrong contents.
    if (!fs::exists(file)) return ::testing::AssertionFailure() << file << " does not exist";
    std::string bytes = read_file(file);
    std::string expected = year_bytes(year);
    if (bytes == expected) return ::testing::AssertionSuccess();
    // Stops at the first difference or at the end of the shorter text. If the file is a true
    // beginning of the calendar, `at` equals `bytes.size()`; `substr` accepts that position and
    // gives an empty string, so a file cut off after 1000 bytes is reported as differing at byte
    // 1000 with "" found there.
    std::size_t at = 0;
    while (at < bytes.size() && at < expected.size() && bytes[at] == expected[at]) ++at;
    return ::testing::AssertionFailure() << file << " differs from the calendar of " << year << " at byte " << at
                                         << " (size " << bytes.size() << ", expected " << expected.size() << "): \""
                                         << escaped(bytes.substr(at, 40)) << "\" instead of \""
                                         << escaped(expected.substr(at, 40)) << "\"";
}

// ---- The display

// With redirected input each "More:" pause takes one byte; when the input
// ends there the program ends silently with status 0.
class DisplayPauses : public Dialogue, public ::testing::WithParamInterface<int> {};

// The expected output is the same for every count and stops at the echoed "d": neither the
// calendar nor the pauses appear on the redirected standard output.
TEST_P(DisplayPauses, TakeOneByteEachAndEndSilentlyAtTheEndOfInput) {
    RunResult result = run("2024\rd\r" + std::string(static_cast<std::size_t>(GetParam()), 'k'));
    EXPECT_EQ(result.status, 0) << describe(result);
    EXPECT_EQ(escaped(result.output), escaped(year_2024 + destination_prompt + line("d")));
    // Showing the calendar leaves no file behind.
    EXPECT_TRUE(names().empty());
}

// The calendar has twelve pauses. 0 ends the input at the first one, 1 at the second, 11 leaves
// only the last without its byte, 12 is just enough, and 40 leaves 28 bytes over, which must not
// disturb the end.
INSTANTIATE_TEST_SUITE_P(PauseBytes, DisplayPauses, ::testing::Values(0, 1, 11, 12, 40));

// At a question the same byte breaks the program off, as the "break" case further down expects; at
// a pause it counts as any other key and the status stays 0.
TEST_F(Dialogue, AnyByteEndsADisplayPauseEvenCtrlC) {
    RunResult result = run("2024\rd\r" + std::string(12, '\x03'));
    EXPECT_EQ(result.status, 0) << describe(result);
    EXPECT_EQ(escaped(result.output), escaped(year_2024 + destination_prompt + line("d")));
}

// ---- Files

TEST_F(Dialogue, FileTranscriptAndCalendar) {
    RunResult result = run("2024\rf\rout.txt\r");
    EXPECT_EQ(result.status, 0) << describe(result);
    EXPECT_EQ(escaped(result.output),
              escaped(year_2024 + destination_prompt + line("f") + file_prompt + line("out.txt")));
    // Comparing the whole listing shows two things at once: a new file gets its name in capitals,
    // and nothing else, such as a temporary file, stays beside it.
    EXPECT_EQ(names(), std::vector<std::string>{"OUT.TXT"});
    EXPECT_TRUE(holds_calendar(path("OUT.TXT"), 2024));
}

// Capitals and blanks around the answers are accepted; the echo shows the
// line as typed.
struct Answers {
    // Typed as given here, without the ending \r; the test adds that and expects the same text
    // back in the echo, blanks and quotes included.
    std::string destination;
    std::string overwrite;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// `Answers`. Without it a failing case would be shown as the raw bytes of the struct.
void PrintTo(const Answers& a, std::ostream* os) { *os << "\"" << a.destination << "\", \"" << a.overwrite << "\""; }

class AnswerSpelling : public Dialogue, public ::testing::WithParamInterface<Answers> {};

TEST_P(AnswerSpelling, IsAcceptedLikeTheLowerCaseLetter) {
    const Answers& answers = GetParam();
    // The file must exist beforehand, or the overwrite question would not come and the second
    // answer would go untested. It keeps its lower-case name when replaced, hence the path checked
    // at the end.
    write_file(path("year.txt"), "old");
    RunResult result = run("2024\r" + answers.destination + "\ryear.txt\r" + answers.overwrite + "\r");
    EXPECT_EQ(result.status, 0) << describe(result);
    EXPECT_EQ(escaped(result.output), escaped(year_2024 + destination_prompt + line(answers.destination) + file_prompt +
                                              line("year.txt") + overwrite_prompt + line(answers.overwrite)));
    EXPECT_TRUE(holds_calendar(path("year.txt"), 2024));
}

// The last pair is in double quotes, which count as little as the blanks do: the answer inside is
// what is compared.
INSTANTIATE_TEST_SUITE_P(Answers, AnswerSpelling,
                         ::testing::Values(Answers{"F", "Y"}, Answers{" f", "y "}, Answers{"  F  ", "  Y  "},
                                           Answers{"\"f\"", "\"y\""}));

class DisplaySpelling : public Dialogue, public ::testing::WithParamInterface<std::string> {};

// No byte follows the answer, so the program ends at the first pause. That the output stops right
// after the echo shows the answer was taken; one not recognised would bring the year prompt again.
TEST_P(DisplaySpelling, IsAcceptedLikeD) {
    RunResult result = run("2024\r" + GetParam() + "\r");
    EXPECT_EQ(result.status, 0) << describe(result);
    EXPECT_EQ(escaped(result.output), escaped(year_2024 + destination_prompt + line(GetParam())));
}

INSTANTIATE_TEST_SUITE_P(Answers, DisplaySpelling, ::testing::Values("D", " d ", "   D", "  d  ", " D"));

// An unrecognised destination answer asks for the year again, and every
// earlier answer is forgotten: the second year is the one printed.
class UnrecognisedDestination : public Dialogue, public ::testing::WithParamInterface<std::string> {};

TEST_P(UnrecognisedDestination, RestartsAtTheYearPrompt) {
    RunResult result = run("2024\r" + GetParam() + "\r2025\rf\rcal.txt\r");
    EXPECT_EQ(result.status, 0) << describe(result);
    EXPECT_EQ(escaped(result.output),
              escaped(year_2024 + destination_prompt + line(GetParam()) + year_prompt + line("2025") +
                      destination_prompt + line("f") + file_prompt + line("cal.txt")));
    EXPECT_TRUE(holds_calendar(path("CAL.TXT"), 2025));
}

// Only the single letter counts, not a word or pair that begins with it: "display", "df" and "dd"
// all restart. Blanks are passed over around the answer but not inside it, so "d d" fails too, and
// an empty answer restarts whether typed as nothing or as two quotes.
INSTANTIATE_TEST_SUITE_P(Answers, UnrecognisedDestination,
                         ::testing::Values("x", "display", "df", "dd", "d d", "", "p1", "e", "\"\""));

// The comma makes two items of the answer. Unlike an unrecognised answer this does not go back to
// the year: after `redo` the next line is taken as the destination, and 2024 still stands. The "d"
// then ends the run at the first pause, where the input is used up.
TEST_F(Dialogue, TwoItemsInADestinationAnswerAreRedone) {
    RunResult result = run("2024\rd,p\rd\r");
    EXPECT_EQ(result.status, 0) << describe(result);
    EXPECT_EQ(escaped(result.output), escaped(year_2024 + destination_prompt + line("d,p") + redo + line("d")));
}

// Here an unrecognised answer repeats the same question instead of restarting at the year. Five
// answers are turned down, among them the empty one and the full words "yes" and "no"; the sixth,
// "Y", is accepted, which makes six prompts in the transcript.
TEST_F(Dialogue, OverwriteQuestionRepeatsUntilYOrN) {
    write_file(path("year.txt"), "old");
    RunResult result = run("2024\rf\ryear.txt\rmaybe\r\ryes\rno\rx\rY\r");
    EXPECT_EQ(result.status, 0) << describe(result);
    EXPECT_EQ(escaped(result.output),
              escaped(year_2024 + destination_prompt + line("f") + file_prompt + line("year.txt") + overwrite_prompt +
                      line("maybe") + overwrite_prompt + line("") + overwrite_prompt + line("yes") + overwrite_prompt +
                      line("no") + overwrite_prompt + line("x") + overwrite_prompt + line("Y")));
    EXPECT_EQ(names(), std::vector<std::string>{"year.txt"});
    EXPECT_TRUE(holds_calendar(path("year.txt"), 2024));
}

class OverwriteRefused : public Dialogue, public ::testing::WithParamInterface<std::string> {};

// The second round names a file that does not exist yet, so it runs through without an overwrite
// question and proves that the dialogue is usable after the refusal.
TEST_P(OverwriteRefused, RestartsAndLeavesTheFileAlone) {
    write_file(path("year.txt"), "old");
    RunResult result = run("2024\rf\ryear.txt\r" + GetParam() + "\r2025\rf\rnew.txt\r");
    EXPECT_EQ(result.status, 0) << describe(result);
    EXPECT_EQ(escaped(result.output),
              escaped(year_2024 + destination_prompt + line("f") + file_prompt + line("year.txt") + overwrite_prompt +
                      line(GetParam()) + year_prompt + line("2025") + destination_prompt + line("f") + file_prompt +
                      line("new.txt")));
    // This would fail if the file were emptied or opened for writing from scratch before the
    // answer is known.
    EXPECT_EQ(read_file(path("year.txt")), "old");
    EXPECT_TRUE(holds_calendar(path("NEW.TXT"), 2025));
}

INSTANTIATE_TEST_SUITE_P(Answers, OverwriteRefused, ::testing::Values("n", "N", " n "));

TEST_F(Dialogue, YReplacesALongerFileEntirely) {
    // Writing over the start of the file without cutting it off would leave z bytes behind the
    // calendar; `holds_calendar` compares the whole contents and would find them.
    write_file(path("year.txt"), std::string(200'000, 'z'));
    RunResult result = run("2024\rf\ryear.txt\ry\r");
    EXPECT_EQ(result.status, 0) << describe(result);
    EXPECT_TRUE(holds_calendar(path("year.txt"), 2024));
}

// The existing file is found ignoring case, and that very file is replaced.
class ExistingFileCase : public Dialogue, public ::testing::WithParamInterface<std::string> {};

// A name that exists in another case keeps its spelling on disk, whereas a new name is written in
// capitals. On a file system that tells case apart, missing the match would leave YEAR.TXT beside
// year.txt, which the listing would show.
TEST_P(ExistingFileCase, IsAskedAboutAndReplacedWithoutASecondFile) {
    write_file(path("year.txt"), "old");
    RunResult result = run("2024\rf\r" + GetParam() + "\ry\r");
    EXPECT_EQ(result.status, 0) << describe(result);
    EXPECT_EQ(escaped(result.output), escaped(year_2024 + destination_prompt + line("f") + file_prompt +
                                              line(GetParam()) + overwrite_prompt + line("y")));
    EXPECT_EQ(names(), std::vector<std::string>{"year.txt"});
    EXPECT_TRUE(holds_calendar(path("year.txt"), 2024));
}

INSTANTIATE_TEST_SUITE_P(Names, ExistingFileCase, ::testing::Values("YEAR.TXT", "Year.Txt", "year.txt"));

// Names as typed and the file that is written, relative to a temporary
// directory whose subdirectory "work" is the current directory.
struct NameCase {
    std::string typed;
    // Relative to the temporary directory, not to "work", so a file written one level up can be
    // named as well.
    std::string written;
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << "\"" << c.typed << "\""; }

class FileNames : public Dialogue, public ::testing::WithParamInterface<NameCase> {};

TEST_P(FileNames, WriteTheFileTheRulesName) {
    // "sub" has to exist for the names that lead through it: the program does not make
    // directories, and a missing one ends it with "Path not found".
    fs::create_directories(path("work/sub"));
    RunOptions options;
    options.working_directory = path("work");
    RunResult result = run("2024\rf\r" + GetParam().typed + "\r", options);
    EXPECT_EQ(result.status, 0) << describe(result);
    EXPECT_EQ(escaped(result.output),
              escaped(year_2024 + destination_prompt + line("f") + file_prompt + line(GetParam().typed)));
    EXPECT_TRUE(holds_calendar(path(GetParam().written), 2024));
    std::size_t files = 0;
    // Adds 1 for each regular file and 0 for each directory. The count starts above "work", so a
    // stray second file is noticed wherever in the temporary tree it lands.
    for (const auto& entry : fs::recursive_directory_iterator(directory_.path)) files += entry.is_regular_file();
    EXPECT_EQ(files, 1u) << "one file written";
}

// A name is cut to eight characters and an extension of three. "calendar1990" has no dot, so what
// follows the eighth character becomes the extension: CALENDAR, then 199, and the last 0 is
// dropped. "a.text" loses its final t. Directory parts match ignoring case, so "SUB" leads to
// "sub"; "c:" stands for the current directory; quotes let a name contain a blank.
INSTANTIATE_TEST_SUITE_P(Names, FileNames,
                         ::testing::Values(NameCase{"out.txt", "work/OUT.TXT"},
                                           NameCase{"calendar1990", "work/CALENDAR.199"},
                                           NameCase{"a.text", "work/A.TEX"}, NameCase{"sub/y.txt", "work/sub/Y.TXT"},
                                           NameCase{"SUB\\y.txt", "work/sub/Y.TXT"}, NameCase{".\\x.txt", "work/X.TXT"},
                                           NameCase{"..\\up.txt", "UP.TXT"}, NameCase{"c:x.txt", "work/X.TXT"},
                                           NameCase{"noext", "work/NOEXT"},
                                           NameCase{"\"my cal.txt\"", "work/MY CAL.TXT"}));

// ---- Failures: the report on standard output, status 255

struct FailureCase {
    // Also the name of the test case, for which GoogleTest accepts only letters, digits and
    // underscores.
    std::string name;
    // Doubles as the expected listing afterwards, so the names must be in the order in which
    // `directory_names` gives them.
    std::vector<std::string> existing;  // files made first
    std::string input;                  // after the year and "f"
    // Begins with the echo of the file name and includes the overwrite question where one is
    // asked; the report is added by the test.
    std::string shown;                  // standard output after the file name prompt
    std::string message;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class FileFailures : public Dialogue, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FileFailures, EndTheProgramWithTheReport) {
    const FailureCase& failure = GetParam();
    for (const auto& name : failure.existing) write_file(path(name), "old");
    RunResult result = run("2024\rf\r" + failure.input);
    EXPECT_EQ(result.status, 255) << describe(result);
    EXPECT_EQ(escaped(result.output), escaped(year_2024 + destination_prompt + line("f") + file_prompt + failure.shown +
                                              report(failure.message)));
    EXPECT_EQ(names(), failure.existing) << "no file is made or removed";
    for (const auto& name : failure.existing) EXPECT_EQ(read_file(path(name)), "old") << name;
}

// "calendar1990.txt" fails although "calendar1990" is accepted: the overflow after eight
// characters already starts the extension, so the dot typed later is a second one. An empty name
// or a pattern brings the overwrite question if the directory has a matching file; only after the
// "y" does opening it fail. With no such file the report comes at once.
INSTANTIATE_TEST_SUITE_P(
    Cases, FileFailures,
    ::testing::Values(FailureCase{"MissingDirectory", {}, "nodir/x.txt\r", line("nodir/x.txt"), "Path not found"},
                      FailureCase{
                          "MissingDirectoryBackslash", {}, "nodir\\x.txt\r", line("nodir\\x.txt"), "Path not found"},
                      FailureCase{"ScreenName", {}, "scrn:\r", line("scrn:"), "Bad file name"},
                      FailureCase{"ScreenNameCapitals", {}, "SCRN:\r", line("SCRN:"), "Bad file name"},
                      FailureCase{"PrinterName", {}, "lpt1:\r", line("lpt1:"), "Bad file name"},
                      FailureCase{"OtherDrive", {}, "d:x.txt\r", line("d:x.txt"), "Device unavailable"},
                      FailureCase{"SecondDot", {}, "calendar1990.txt\r", line("calendar1990.txt"), "Bad file name"},
                      FailureCase{"BadCharacter", {}, "a+b.txt\r", line("a+b.txt"), "Bad file name"},
                      FailureCase{"EmptyName", {}, "\r", line(""), "Bad file name or number"},
                      FailureCase{"EmptyNameWithFiles",
                                  {"a.txt"},
                                  "\ry\r",
                                  line("") + overwrite_prompt + line("y"),
                                  "Bad file name or number"},
                      FailureCase{"PatternMatchingNothing", {}, "*.txt\r", line("*.txt"), "Bad file name"},
                      FailureCase{"PatternMatchingAFile",
                                  {"a.txt"},
                                  "*.txt\ry\r",
                                  line("*.txt") + overwrite_prompt + line("y"),
                                  "Bad file name"}),
    [](const ::testing::TestParamInfo<FailureCase>& param_info) { return param_info.param.name; });

TEST_F(Dialogue, ReadOnlyFileGivesPathFileAccessError) {
    // Root may write anywhere, so run as an unprivileged user then.
    RunOptions options;
    if (geteuid() == 0) {
        options.user = 65534;
        // The other user must be able to enter and write the directory, so that the mode of the
        // file alone is what causes the error.
        fs::permissions(directory_.path, fs::perms::all);
    }
    // Written before its mode is reduced, since an ordinary user could not write it afterwards.
    // Read permission stays for everyone, which keeps the contents readable for the last check.
    write_file(path("year.txt"), "old");
    fs::permissions(path("year.txt"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    RunResult result = run("2024\rf\ryear.txt\ry\r", options);
    // By shell convention 126 and 127 mean that a command could not be executed or was not found.
    // The program did not run then, so the case is skipped and the checks below are not reached.
    if (result.status == 126 || result.status == 127)
        GTEST_SKIP() << "cannot run the program as an unprivileged user here: " << describe(result);
    EXPECT_EQ(result.status, 255) << describe(result);
    EXPECT_EQ(escaped(result.output),
              escaped(year_2024 + destination_prompt + line("f") + file_prompt + line("year.txt") + overwrite_prompt +
                      line("y") + report("Path/File access error")));
    EXPECT_EQ(read_file(path("year.txt")), "old");
}

TEST_F(Dialogue, FullDiskKeepsThePagesWritten) {
    RunOptions options;
    // Stands in for a full disk: the file cannot grow past this size. The limit is not a multiple
    // of 512, so a write can fail partway through the second block.
    options.file_size_limit = 1000;
    RunResult result = run("2024\rf\rcal.txt\r", options);
    EXPECT_EQ(result.status, 255) << describe(result);
    EXPECT_EQ(escaped(result.output), escaped(year_2024 + destination_prompt + line("f") + file_prompt +
                                              line("cal.txt") + report("Disk full")));
    ASSERT_TRUE(fs::exists(path("CAL.TXT")));
    std::string written = read_file(path("CAL.TXT"));
    // The two bounds allow either way of stopping: at 512 bytes after the last whole block, or
    // anywhere up to the limit with part of the next one.
    EXPECT_GE(written.size(), 512u) << "the first block is written";
    EXPECT_LE(written.size(), 1000u);
    EXPECT_TRUE(written == year_bytes(2024).substr(0, written.size())) << "what was written is the calendar's start";
}

// An existing directory does not count as an existing file: no overwrite question is expected, and
// the error comes straight after the name.
TEST_F(Dialogue, DirectoryAsTheFileNameGivesPathFileAccessError) {
    fs::create_directory(path("sub"));
    RunResult result = run("2024\rf\rsub\r");
    EXPECT_EQ(result.status, 255) << describe(result);
    EXPECT_EQ(escaped(result.output), escaped(year_2024 + destination_prompt + line("f") + file_prompt + line("sub") +
                                              report("Path/File access error")));
    EXPECT_TRUE(fs::is_directory(path("sub")));
}

TEST_F(Dialogue, UnwritableDirectoryGivesPathFileAccessError) {
    RunOptions options;
    if (geteuid() == 0) options.user = 65534;  // root may write anywhere
    fs::create_directory(path("locked"));
    // Reading and entering are allowed but not writing, for all three classes of user: the owner's
    // bits apply when the test runs as an ordinary user, the others' bits when it runs as root and
    // the program as someone else.
    fs::permissions(path("locked"), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                        fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    // The parent is opened to everyone because the other user has to pass through it to reach
    // "locked".
    fs::permissions(directory_.path, fs::perms::all);
    options.working_directory = path("locked");
    RunResult result = run("2024\rf\rcal.txt\r", options);
    if (result.status == 126 || result.status == 127)
        GTEST_SKIP() << "cannot run the program as an unprivileged user here: " << describe(result);
    EXPECT_EQ(result.status, 255) << describe(result);
    EXPECT_EQ(escaped(result.output), escaped(year_2024 + destination_prompt + line("f") + file_prompt +
                                              line("cal.txt") + report("Path/File access error")));
    EXPECT_TRUE(directory_names(path("locked")).empty());
}

// A name that turns out to be a character device is written to, not
// replaced: no overwrite question, status 0.
TEST_F(Dialogue, DeviceNamedAsTheFileIsWrittenTo) {
    // After C++ escaping the typed name is \dev\null; the backslashes separate directories, so it
    // leads to /dev/null.
    RunResult result = run("2024\rf\r\\dev\\null\r");
    EXPECT_EQ(result.status, 0) << describe(result);
    EXPECT_EQ(escaped(result.output),
              escaped(year_2024 + destination_prompt + line("f") + file_prompt + line("\\dev\\null")));
    // Fails if a regular file was put in place of the device, which a run as root would have the
    // permission to do.
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

// Console writes never fail: with nobody reading standard output the
// calendar is still written and the program ends normally.
TEST_F(Dialogue, UnreadStandardOutputDoesNotStopTheProgram) {
    RunOptions options;
    options.output = StandardOutput::Unread;
    RunResult result = run("2024\rf\rcal.txt\r", options);
    EXPECT_EQ(result.status, 0) << describe(result);
    // With the output unread there is no transcript to compare, so the status and the file are the
    // evidence.
    EXPECT_TRUE(holds_calendar(path("CAL.TXT"), 2024));
}

// Redirected input is taken a byte at a time, so what follows the last
// answer is left for the next program reading the same input.
TEST_F(Dialogue, InputAfterTheLastAnswerIsLeftUnread) {
    RunOptions options;
    // `sh -c` gives the argument after the command text to it as $0, so the program's path needs
    // no quoting of its own. `cat` runs only if the program ended with status 0, and then copies
    // what is left of the same input.
    options.arguments = {"-c", "\"$0\" && cat", ZOLT_EXECUTABLE};
    options.input = StandardInput::of("2024\rf\rcal.txt\rleft for cat");
    options.working_directory = directory_.path;
    RunResult result = run_program("/bin/sh", options);
    EXPECT_EQ(result.status, 0) << describe(result);
    EXPECT_EQ(escaped(result.output),
              escaped(year_2024 + destination_prompt + line("f") + file_prompt + line("cal.txt") + "left for cat"));
}

// Input from a file, shared with the command after the program: however the
// program ends, the next command reads on just after the last byte it used,
// though the file is read in blocks. A line longer than a block included.
TEST_F(Dialogue, InputFromAFileIsLeftUnreadFromJustAfterTheLastByteUsed) {
    struct Case {
        std::string name;
        std::string input;
        std::string last_output;  // how the program's own output ends
    };
    const std::string rest = "left for cat\n";
    // `rest` follows each input directly. In the "break" case that is right after the \x03, with
    // no line end between, so a single byte read too many would show. The 300'000 nines are no
    // usable year; the dialogue carries on, and the valid answers after them are used.
    const Case cases[] = {
        {"normal end", "2024\rf\rcal.txt\r", line("cal.txt")},
        {"error report", "2024\rf\rbad+name\r", line("bad+name") + report("Bad file name")},
        {"break", "20\x03", "*Break*"},
        {"end after the last pause", "2024\rd\r" + std::string(12, 'k'), line("d")},
        {"a line longer than a block", std::string(300'000, '9') + "\r2024\rf\rcal.txt\r", line("cal.txt")},
        {"line ends of LF alone", "2024\nf\ncal.txt\n", line("cal.txt")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a directory of its own: several write cal.txt, and a file left from an
        // earlier case would bring an overwrite question that swallows part of `rest`.
        TemporaryDirectory directory;
        write_file(directory.path / "input", c.input + rest);
        RunOptions options;
        // A semicolon, not &&, because `cat` must also run after the cases that end in an error.
        // The status checked below is therefore that of `cat`, not of the program.
        options.arguments = {"-c", "\"$0\"; cat", ZOLT_EXECUTABLE};
        options.input = StandardInput::from_file(directory.path / "input");
        options.working_directory = directory.path;
        RunResult result = run_program("/bin/sh", options);
        EXPECT_EQ(result.status, 0) << describe(result);
        const std::string output = mask_addresses(result.output);
        // Only the end is compared. It joins the program's last words to the untouched remainder,
        // so a byte lost or read twice at the seam makes the comparison fail.
        const std::string end = c.last_output + rest;
        // The smaller of the two sizes keeps the subtraction from wrapping below zero when the
        // output is shorter than expected; otherwise the message shows 20 bytes more than the
        // expected end.
        EXPECT_TRUE(output.ends_with(end))
            << "ends " << escaped(output.substr(output.size() - std::min(output.size(), end.size() + 20)));
    }
}

// ---- Printers, as far as the real program can go without a port

class PrinterNumbers : public Dialogue, public ::testing::WithParamInterface<std::string> {};

// A bad printer answer is not asked again, nor does it restart the dialogue: it ends the program
// with the report.
TEST_P(PrinterNumbers, ThatFormNoPortNameGiveBadFileName) {
    RunResult result = run("2024\rp\r" + GetParam() + "\r");
    EXPECT_EQ(result.status, 255) << describe(result);
    EXPECT_EQ(escaped(result.output), escaped(year_2024 + destination_prompt + line("p") + printer_prompt +
                                              line(GetParam()) + report("Bad file name")));
    EXPECT_TRUE(names().empty());
}

// The answer has to be the bare number. A full port name, "lpt1", fails just like an empty answer
// or a number with a colon.
INSTANTIATE_TEST_SUITE_P(Answers, PrinterNumbers, ::testing::Values("4", "0", "12", "a", "", "1:", "lpt1"));

// Blanks around the printer answer are passed over as around the others.
TEST_F(Dialogue, PrinterAnswerWithBlanksAsksForThePort) {
    // The answer 4 leads to a known failure without needing a port. What matters is that the
    // printer prompt appears after " p ", where an unrecognised answer would have brought the year
    // prompt.
    RunResult result = run("2024\r p \r4\r");
    EXPECT_EQ(result.status, 255) << describe(result);
    EXPECT_EQ(escaped(result.output), escaped(year_2024 + destination_prompt + line(" p ") + printer_prompt +
                                              line("4") + report("Bad file name")));
}

TEST_F(Dialogue, TheReportAddressIsRepeatable) {
    RunOptions options;
    options.input = StandardInput::of("2024\rp\r4\r");
    options.working_directory = directory_.path;
    // Calls `run_zolt` itself, since `run` would mask the very digits compared here. The failing
    // printer answer leaves no file, so the second run starts from the same state as the first.
    RunResult first = run_zolt(options);
    RunResult second = run_zolt(options);
    // Masking must change something, which proves that an address was printed. Without this check
    // the next one would also pass for reports that have no address.
    EXPECT_NE(mask_addresses(first.output), first.output) << "four and four upper-case hexadecimal digits";
    EXPECT_EQ(first.output, second.output) << "the same failure, the same address";
}

}  // namespace
}  // namespace zolt::testing
