// The console's file names, file-exists test and output channel on the Linux
// file system, in a temporary working directory: what the Linux layer makes
// of the names the console gives it, and of their failures.

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "console/console.hpp"
#include "console/errors.hpp"
#include "console/file_names.hpp"
#include "console/output_channel.hpp"
#include "platform/linux/files/files.hpp"
#include "support/files.hpp"
#include "support/forked_copy.hpp"
#include "support/pseudo_terminal.hpp"
#include "support/raised.hpp"
#include "support/scripted_host.hpp"

namespace zolt::console {
namespace {

namespace fs = std::filesystem;

using testing::drop_root;
using testing::in_child;
using testing::PseudoTerminal;
using testing::raised_code;
using testing::read_file;
using testing::write_file;

// "C:" and the directory with backslashes.
std::string pc_form(const fs::path& path) {
    std::string text = "C:" + path.string();
    for (char& c : text)
        if (c == '/') c = '\\';
    return text;
}

TEST(LinuxFileNames, InsertTheRealWorkingDirectory) {
    testing::WorkingDirectory work;
    platform::LinuxFileSystem files;
    EXPECT_EQ(full_file_name(files, "year.txt").text, pc_form(work.path) + "\\YEAR.TXT");
    const std::string parent = pc_form(work.path).substr(0, pc_form(work.path).rfind('\\'));
    EXPECT_EQ(full_file_name(files, "..\\y.txt").text, parent + "\\Y.TXT");
    EXPECT_EQ(raised_code([&] { full_file_name(files, "a:\\out.text"); }), error::device_unavailable);  // C only

    fs::create_directory(work.path / "gone");
    fs::current_path(work.path / "gone");
    fs::remove(work.path / "gone");
    EXPECT_EQ(raised_code([&] { full_file_name(files, "year.txt"); }), error::device_unavailable);
}

// A directory whose name holds a "\\" is one directory: ".." from inside it
// goes to its real parent, and from a directory below it to the parent of
// both.
TEST(LinuxFileNames, TakeEachDirectoryOfTheWorkingDirectoryWhole) {
    testing::WorkingDirectory work;
    fs::create_directories(work.path / "a\\b" / "c");
    platform::LinuxFileSystem files;
    const std::string top = pc_form(work.path);
    fs::current_path(work.path / "a\\b");
    EXPECT_EQ(full_file_name(files, "..\\x.txt").text, top + "\\X.TXT");
    EXPECT_EQ(full_file_name(files, "..\\..\\x.txt").text, top.substr(0, top.rfind('\\')) + "\\X.TXT");
    EXPECT_EQ(full_file_name(files, "y\\..\\..\\x.txt").text, top + "\\X.TXT");
    EXPECT_EQ(full_file_name(files, "..").text, top + "\\");
    fs::current_path(work.path / "a\\b" / "c");
    EXPECT_EQ(full_file_name(files, "..\\x.txt").text, top + "\\a\\b\\X.TXT");
    EXPECT_EQ(full_file_name(files, "..\\..\\x.txt").text, top + "\\X.TXT");
}

// The file-exists test's answer, or the message it raised.
std::string exists_answer(platform::FileSystem& files, std::string_view name) {
    return testing::text_or_raised([&] { return find_first_file(files, name); });
}

struct NameCase {
    std::string typed;
    std::string answer;
};

TEST(LinuxFileExistsTest, FindsTheFirstMatchingOrdinaryFile) {
    testing::WorkingDirectory work;
    write_file(work.path / "year.txt", "");
    write_file(work.path / "notes", "");
    write_file(work.path / "CALENDAR.199", "");
    fs::create_directory(work.path / "sub");
    fs::create_directory(work.path / "dirs");
    fs::create_directory(work.path / "dirs" / "inner.txt");
    write_file(work.path / "sub" / "b.dat", "");
    write_file(work.path / "sub" / "a.dat", "");
    platform::LinuxFileSystem files;

    const NameCase cases[] = {
        {"year.txt", "year.txt"},
        {"YEAR.TXT", "year.txt"},  // the host's name, as the test reports it
        {"calendar1990", "CALENDAR.199"},
        {"*.txt", "year.txt"},
        {"y???.*", "year.txt"},
        {"", "CALENDAR.199"},  // "*.*" in the current directory
        {".", "CALENDAR.199"},
        {"sub\\", "a.dat"},
        {"sub/", "a.dat"},
        {"sub", ""},  // a directory is no ordinary file
        {"dirs\\", ""},
        {"nothing.xyz", ""},
        {"missing\\x.txt", ""},  // a missing directory is no failure
        {"missing\\", ""},
        {"scrn:", "raised Bad file name"},
        {"LPT1:", "raised Bad file name"},
        {"year.txt.bak", "raised Bad file name"},
        {"z:x", "raised Device unavailable"},
        {"a:\\", "raised Device unavailable"},
    };
    for (const NameCase& c : cases) EXPECT_EQ(exists_answer(files, c.typed), c.answer) << c.typed;
}

// Channel 1 on the Linux file system, the rest of the host scripted.
struct LinuxChannelTest : ::testing::Test {
    testing::WorkingDirectory work;
    testing::ScriptedHost scripted;
    platform::LinuxFileSystem files;
    platform::Host host{scripted.display,  scripted.keyboard, scripted.streams, files,
                        scripted.printers, scripted.clock,    scripted.process};
    Console console{host};
};

TEST_F(LinuxChannelTest, OpeningFailuresEndWithTheirMessages) {
    fs::create_directory(work.path / "dir");
    write_file(work.path / "file", "");
    EXPECT_EQ(raised_code([&] { open_output(console, "missing\\year.txt"); }), error::path_not_found);
    EXPECT_EQ(raised_code([&] { open_output(console, "file\\year.txt"); }), error::path_not_found);
    EXPECT_EQ(raised_code([&] { open_output(console, "dir"); }), error::path_file_access_error);
    EXPECT_EQ(raised_code([&] { open_output(console, "dir\\"); }), error::path_file_access_error);
    EXPECT_EQ(raised_code([&] { open_output(console, "c:"); }), error::path_file_access_error);
    EXPECT_EQ(raised_code([&] { open_output(console, "missing\\"); }), error::path_not_found);
    EXPECT_EQ(raised_code([&] { open_output(console, "z:year.txt"); }), error::device_unavailable);
    EXPECT_EQ(console.channel.kind, ChannelKind::Closed);
    EXPECT_FALSE(fs::exists(work.path / "MISSING"));
}

TEST_F(LinuxChannelTest, AReadOnlyFileIsAPathFileAccessError) {
    write_file(work.path / "year.txt", "keep");
    fs::permissions(work.path / "year.txt", fs::perms(0444));
    const std::string result = in_child([&] {
        // The directory itself must stay reachable, or the refusal would be
        // for the path and not for the file.
        if (!drop_root() || access(work.path.c_str(), X_OK) != 0) return std::string("skip");
        const int code = raised_code([&] { open_output(console, "year.txt"); });
        return std::to_string(code) + (console.channel.kind == ChannelKind::Closed ? " closed" : " open");
    });
    if (result == "skip") GTEST_SKIP() << "cannot run as the user nobody with the temporary directory reachable";
    EXPECT_EQ(result, std::to_string(error::path_file_access_error) + " closed");
    EXPECT_EQ(read_file(work.path / "year.txt"), "keep");
}

TEST_F(LinuxChannelTest, ATerminalNamedAsTheFileThatHangsUpIsADeviceIoError) {
    PseudoTerminal terminal(PseudoTerminal::Mode::AsOpened);
    open_output(console, terminal.device_path());
    ASSERT_TRUE(console.channel.character_device);
    const int handle = console.channel.handle;
    terminal.hang_up();
    EXPECT_EQ(raised_code([&] { write_line(console, "January"); }), error::device_io_error);
    EXPECT_EQ(console.channel.kind, ChannelKind::Closed);
    EXPECT_EQ(fcntl(handle, F_GETFD), -1) << "the handle is closed";
}

}  // namespace
}  // namespace zolt::console
