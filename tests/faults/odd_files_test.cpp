// Files and directories that a PC never had, through the real program: a
// working directory whose name holds a "\", a name ending in a dot, a file
// nobody may write to, a Unix socket, and a symbolic link the user was asked
// about. Each run must write where the user meant, or refuse with the PC's
// message and leave everything as it was.

#include <gtest/gtest.h>

#include <iostream>

#include <sys/socket.h>
#include <sys/un.h>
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

std::string file_dialogue(const std::string& name) {
    return year_prompt + line("2024") + destination_prompt + line("f") + file_prompt + line(name);
}

RunResult run_in(const fs::path& directory, const std::string& input) {
    RunOptions options;
    options.input = StandardInput::of(input);
    options.working_directory = directory;
    return run_zolt(options);
}

// mkdir 'a\b' a a/b; cd 'a\b': the year goes into 'a\b', never into a/b,
// and the file-exists test asks about the file in 'a\b' only.
TEST(OddFiles, AWorkingDirectoryWithABackslashInItsNameIsWhereTheFileGoes) {
    struct Case {
        bool beside_exists;  // a/b/X.TXT, which is not the file meant
        bool own_exists;     // 'a\b'/X.TXT
    };
    for (const Case& c : {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}}) {
        SCOPED_TRACE(std::string("a/b/X.TXT ") + (c.beside_exists ? "exists" : "missing") + ", a\\b/X.TXT " +
                     (c.own_exists ? "exists" : "missing"));
        TemporaryDirectory directory;
        const fs::path odd = directory.path / "a\\b";
        const fs::path beside = directory.path / "a" / "b";
        fs::create_directories(odd);
        fs::create_directories(beside);
        if (c.beside_exists) write_file(beside / "X.TXT", "not this one");
        if (c.own_exists) write_file(odd / "X.TXT", "this one");
        const std::string input = c.own_exists ? "2024\nf\nx.txt\ny\n" : "2024\nf\nx.txt\n";
        const RunResult result = run_in(odd, input);
        EXPECT_EQ(result.status, 0) << describe(result);
        const std::string asked = c.own_exists ? overwrite_prompt + line("y") : "";
        EXPECT_EQ(escaped(result.output), escaped(file_dialogue("x.txt") + asked));
        EXPECT_TRUE(read_file(odd / "X.TXT") == year_bytes(2024)) << "the year is not in a\\b/X.TXT";
        EXPECT_EQ(directory_names(odd), std::vector<std::string>{"X.TXT"});
        if (c.beside_exists)
            EXPECT_EQ(read_file(beside / "X.TXT"), "not this one");
        else
            EXPECT_TRUE(directory_names(beside).empty());
    }
    std::cout << "faults: working directory a\\b: the year in a\\b, a/b untouched" << std::endl;
}

// cd 't/a\b'; "..\x.txt" is t/X.TXT, the real parent's, whatever t/a
// holds or whether it exists; the same two levels up from 'p\q'/r.
TEST(OddFiles, DotDotFromAWorkingDirectoryWithABackslashGoesToItsRealParent) {
    struct Case {
        std::string working;  // below the temporary directory
        std::string typed;
        bool beside_exists;  // the directory named by the part before the "\", with an X.TXT
        bool meant_exists;   // the real parent's X.TXT
    };
    const Case cases[] = {
        {"t/a\\b", "..\\x.txt", false, false},      {"t/a\\b", "..\\x.txt", true, false},
        {"t/a\\b", "..\\x.txt", true, true},        {"t/a\\b", "../x.txt", true, true},
        {"t/p\\q/r", "..\\..\\x.txt", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.working + " " + c.typed + (c.beside_exists ? ", beside" : "") +
                     (c.meant_exists ? ", meant" : ""));
        TemporaryDirectory directory;
        const fs::path working = directory.path / c.working;
        const fs::path meant = directory.path / "t" / "X.TXT";
        const fs::path beside = directory.path / "t" / c.working.substr(2, 1);
        fs::create_directories(working);
        if (c.beside_exists) {
            fs::create_directories(beside);
            write_file(beside / "X.TXT", "not this one");
        }
        if (c.meant_exists) write_file(meant, "this one");
        const RunResult result =
            run_in(working, c.meant_exists ? "2024\rf\r" + c.typed + "\ry\r" : "2024\rf\r" + c.typed + "\r");
        EXPECT_EQ(result.status, 0) << describe(result);
        const std::string asked = c.meant_exists ? overwrite_prompt + line("y") : "";
        EXPECT_EQ(escaped(result.output), escaped(file_dialogue(c.typed) + asked));
        EXPECT_TRUE(fs::exists(meant) && read_file(meant) == year_bytes(2024)) << "the year is not in t/X.TXT";
        if (c.beside_exists)
            EXPECT_EQ(read_file(beside / "X.TXT"), "not this one");
        else
            EXPECT_FALSE(fs::exists(beside));
    }
}

// "NOEXT." is the PC file NOEXT: it is the existing noext, asked about and
// replaced, never a second file "NOEXT." beside it.
TEST(OddFiles, ANameEndingInADotIsTheNameWithoutIt) {
    TemporaryDirectory directory;
    write_file(directory.path / "noext", "old");
    const RunResult replaced = run_in(directory.path, "2024\rf\rNOEXT.\ry\r");
    EXPECT_EQ(replaced.status, 0) << describe(replaced);
    EXPECT_EQ(escaped(replaced.output), escaped(file_dialogue("NOEXT.") + overwrite_prompt + line("y")));
    EXPECT_TRUE(read_file(directory.path / "noext") == year_bytes(2024));
    EXPECT_EQ(directory_names(directory.path), std::vector<std::string>{"noext"});

    const RunResult created = run_in(directory.path, "2024\rf\rnew.\r");
    EXPECT_EQ(created.status, 0) << describe(created);
    EXPECT_EQ(directory_names(directory.path), (std::vector<std::string>{"NEW", "noext"}));
}

// A file with no write permission for anyone is the PC's read-only file:
// "Path/File access error" after the overwrite question, for every user
// (root too), the file untouched. A write bit for anyone lets root write.
TEST(OddFiles, AFileNobodyMayWriteToIsReadOnly) {
    struct Case {
        fs::perms mode;
        bool refused;
    };
    const bool root = geteuid() == 0;
    for (const Case& c : {Case{fs::perms(0444), true}, Case{fs::perms(0400), true}, Case{fs::perms(0555), true},
                          Case{fs::perms(0644), false}, Case{fs::perms(0440 | 0002), !root}}) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.mode)));
        TemporaryDirectory directory;
        write_file(directory.path / "year.txt", "keep");
        fs::permissions(directory.path / "year.txt", c.mode);
        const RunResult result = run_in(directory.path, "2024\rf\ryear.txt\ry\r");
        const std::string dialogue = file_dialogue("year.txt") + overwrite_prompt + line("y");
        if (c.refused) {
            EXPECT_EQ(result.status, 255) << describe(result);
            EXPECT_EQ(escaped(mask_addresses(result.output)), escaped(dialogue + report("Path/File access error")));
            EXPECT_EQ(read_file(directory.path / "year.txt"), "keep");
        } else {
            EXPECT_EQ(result.status, 0) << describe(result);
            EXPECT_TRUE(read_file(directory.path / "year.txt") == year_bytes(2024));
        }
    }
}

// A Unix socket named as the file is refused as a block device is.
TEST(OddFiles, AUnixSocketIsNoFile) {
    TemporaryDirectory directory;
    const fs::path path = directory.path / "SOCK";
    const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path.string().size(), sizeof address.sun_path);
    path.string().copy(address.sun_path, sizeof address.sun_path - 1);
    ASSERT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener, 1), 0);
    const RunResult result = run_in(directory.path, "2024\rf\rsock\r");
    close(listener);
    EXPECT_EQ(result.status, 255) << describe(result);
    EXPECT_EQ(escaped(mask_addresses(result.output)),
              escaped(file_dialogue("sock") + report("Path/File access error")));
}

// A symbolic link the file-exists test found, and the user agreed to
// replace, is written through like a shell's ">": the link stays, its
// target holds the year.
TEST(OddFiles, ALinkTheUserWasAskedAboutIsWrittenThrough) {
    TemporaryDirectory directory;
    write_file(directory.path / "target.txt", "old");
    fs::create_symlink("target.txt", directory.path / "LINK.TXT");
    const RunResult result = run_in(directory.path, "2024\rf\rlink.txt\ry\r");
    EXPECT_EQ(result.status, 0) << describe(result);
    EXPECT_EQ(escaped(result.output), escaped(file_dialogue("link.txt") + overwrite_prompt + line("y")));
    EXPECT_TRUE(fs::is_symlink(directory.path / "LINK.TXT"));
    EXPECT_TRUE(read_file(directory.path / "target.txt") == year_bytes(2024));
}

}  // namespace
}  // namespace zolt::testing
