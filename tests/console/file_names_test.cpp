// The file name rules and the file-exists test: the rules on a file system
// whose current directory is \WORK, then on the real one in a temporary
// working directory.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console/errors.hpp"
#include "console/file_names.hpp"
#include "platform/linux/files.hpp"

namespace zolt::console {
namespace {

namespace fs = std::filesystem;

// Drives A and C, the current directory of C given by the test; nothing is
// ever searched or opened.
struct WorkFileSystem final : platform::FileSystem {
    bool drive_exists(char drive) override { return drive == 'A' || drive == 'C'; }
    std::optional<std::vector<std::string>> current_directory(char drive) override {
        return drive == 'C' ? directory : std::optional<std::vector<std::string>>(std::in_place);
    }
    platform::FoundFile find_first(std::string_view) override { throw std::logic_error("no search here"); }
    platform::OpenedFile open_output(std::string_view) override { throw std::logic_error("no opening here"); }
    ErrorCode truncate(int) override { throw std::logic_error("no files here"); }
    platform::WriteResult write(int, std::string_view) override { throw std::logic_error("no files here"); }
    ErrorCode close(int) override { throw std::logic_error("no files here"); }

    std::optional<std::vector<std::string>> directory = std::vector<std::string>{"WORK"};
};

// The code the rules raise for a name, or 0 when they accept it.
int raised_code(platform::FileSystem& files, std::string_view name) {
    try {
        full_file_name(files, name);
    } catch (const RunError& error) {
        return error.code;
    }
    return 0;
}

struct NameCase {
    std::string typed;
    std::string full;
};

TEST(FileNameRules, TurnTypedNamesIntoFullNames) {
    WorkFileSystem files;
    const NameCase cases[] = {
        // The examples of the file name rules.
        {"year.txt", "C:\\WORK\\YEAR.TXT"},
        {"calendar1990", "C:\\WORK\\CALENDAR.199"},
        {"a:\\out.text", "A:\\OUT.TEX"},
        {"..\\y.txt", "C:\\Y.TXT"},
        {"sub/y.txt", "C:\\WORK\\SUB/Y.TXT"},
        // Drive and directory.
        {"", "C:\\WORK\\"},
        {"c:", "C:\\WORK\\"},
        {"c:x", "C:\\WORK\\X"},
        {"a:x", "A:\\X"},
        {"\\x", "C:\\X"},
        {"/x", "C:/X"},
        {"\\", "C:\\"},
        // "." and "..".
        {".", "C:\\WORK\\"},
        {"..", "C:\\"},
        {"sub\\.", "C:\\WORK\\SUB\\"},
        {"sub\\..", "C:\\WORK\\"},
        {"sub\\.\\y", "C:\\WORK\\SUB\\Y"},
        {"sub\\..\\y", "C:\\WORK\\Y"},
        {"a\\b\\..\\..\\y", "C:\\WORK\\Y"},
        {"\\a\\..\\y", "C:\\Y"},
        {"sub\\", "C:\\WORK\\SUB\\"},
        // Eight and three.
        {"abcdefgh", "C:\\WORK\\ABCDEFGH"},
        {"abcdefghijk", "C:\\WORK\\ABCDEFGH.IJK"},
        {"abcdefghijklmno", "C:\\WORK\\ABCDEFGH.IJK"},
        {"a.bcdef", "C:\\WORK\\A.BCD"},
        {"a.", "C:\\WORK\\A."},
        {"abcdefghijk\\x", "C:\\WORK\\ABCDEFGH.IJK\\X"},
        // Characters.
        {"a b.t t", "C:\\WORK\\A B.T T"},
        {"Mi\xe9x", "C:\\WORK\\MI\xe9X"},  // only a to z are upper-cased
        {"*.txt", "C:\\WORK\\*.TXT"},
        {"y?ar.*", "C:\\WORK\\Y?AR.*"},
        {"~$#!&'()-@^_`{}%", "C:\\WORK\\~$#!&'().-@^"},
    };
    for (const NameCase& c : cases) {
        try {
            EXPECT_EQ(full_file_name(files, c.typed).text, c.full) << c.typed;
        } catch (const RunError& error) {
            ADD_FAILURE() << c.typed << " raised " << message_text(error.code);
        }
    }
}

TEST(FileNameRules, RejectBadNames) {
    WorkFileSystem files;
    const std::string bad_characters[] = {
        "\"", "+", ",", ":", ";", "<", "=", ">", "[", "]", "|", std::string(1, '\0'), "\x01", "\x1f", "\t"};
    for (const std::string& c : bad_characters)
        EXPECT_EQ(raised_code(files, "ab" + c + "c.txt"), error::bad_file_name) << int(c[0]);

    const std::string bad_names[] = {
        "calendar1990.txt",  // the inserted dot makes the typed one a second dot
        "a.b.c",
        "a..b",
        ".txt",
        "..x",
        "...",
        "sub\\...\\x",
        "sub\\.x",
        "\\..",
        "c:\\..\\x",
        "..\\..",  // from \WORK up past the root
        "a:..",
        "scrn:",
        "LPT1:",
        "xy:z",  // a colon elsewhere than second
        "c:a:b",
    };
    for (const std::string& name : bad_names) EXPECT_EQ(raised_code(files, name), error::bad_file_name) << name;

    EXPECT_EQ(raised_code(files, "b:x"), error::device_unavailable);
    EXPECT_EQ(raised_code(files, "1:x"), error::device_unavailable);
    files.directory = std::nullopt;  // a current directory that cannot be read
    EXPECT_EQ(raised_code(files, "year.txt"), error::device_unavailable);
    EXPECT_EQ(raised_code(files, "\\year.txt"), 0);  // no current directory needed
}

TEST(FileNameRules, LimitTheFullNameWithTheInsertedDirectoryTo129Characters) {
    WorkFileSystem files;
    files.directory = {{std::string(115, 'D')}};  // "C:\DDD...D\" is 119 characters
    EXPECT_EQ(full_file_name(files, "abcdefgh.t").text.size(), 129u);
    EXPECT_EQ(raised_code(files, "abcdefgh.tx"), error::bad_file_name);
    EXPECT_EQ(raised_code(files, "abcdefghijk"), error::bad_file_name);
    // Characters dropped from the extension do not count.
    EXPECT_EQ(full_file_name(files, "abcdef.tuvwxyz").text.size(), 129u);
    // The limit is on the full name as it ends up, after ".." took its part.
    EXPECT_EQ(full_file_name(files, "abcdefgh\\abcdefgh\\..\\..\\y").text.size(), 120u);
}

TEST(FileNameRules, TellAPatternOnlyByWhatWasTyped) {
    WorkFileSystem files;
    EXPECT_TRUE(full_file_name(files, "*.txt").pattern);
    EXPECT_TRUE(full_file_name(files, "a?").pattern);
    EXPECT_TRUE(full_file_name(files, "*\\x").pattern);
    EXPECT_FALSE(full_file_name(files, "year.txt").pattern);
    EXPECT_FALSE(full_file_name(files, "a.txt*").pattern);  // the "*" was dropped
    files.directory = {{"what?"}};
    EXPECT_EQ(full_file_name(files, "year.txt").text, "C:\\what?\\YEAR.TXT");
    EXPECT_FALSE(full_file_name(files, "year.txt").pattern);
}

// A fresh working directory on the real file system, for as long as it lives.
struct TempWorkingDirectory {
    TempWorkingDirectory() : previous(fs::current_path()) {
        std::string pattern = (fs::temp_directory_path() / "zolt-names-XXXXXX").string();
        path = mkdtemp(pattern.data());
        fs::current_path(path);
    }
    ~TempWorkingDirectory() {
        fs::current_path(previous);
        fs::remove_all(path);
    }
    void touch(const fs::path& file) const { std::ofstream(path / file) << ""; }
    // "C:" and the directory with backslashes.
    std::string pc_form() const {
        std::string text = "C:" + path.string();
        for (char& c : text)
            if (c == '/') c = '\\';
        return text;
    }

    fs::path previous;
    fs::path path;
};

TEST(FileNameRules, InsertTheRealWorkingDirectory) {
    TempWorkingDirectory work;
    platform::LinuxFileSystem files;
    EXPECT_EQ(full_file_name(files, "year.txt").text, work.pc_form() + "\\YEAR.TXT");
    const std::string parent = work.pc_form().substr(0, work.pc_form().rfind('\\'));
    EXPECT_EQ(full_file_name(files, "..\\y.txt").text, parent + "\\Y.TXT");
    EXPECT_EQ(raised_code(files, "a:\\out.text"), error::device_unavailable);  // drive C only

    fs::create_directory(work.path / "gone");
    fs::current_path(work.path / "gone");
    fs::remove(work.path / "gone");
    EXPECT_EQ(raised_code(files, "year.txt"), error::device_unavailable);
}

// A directory whose name holds a "\\" is one directory: ".." from inside it
// goes to its real parent, and from a directory below it to the parent of
// both.
TEST(FileNameRules, TakeEachDirectoryOfTheWorkingDirectoryWhole) {
    TempWorkingDirectory work;
    fs::create_directories(work.path / "a\\b" / "c");
    platform::LinuxFileSystem files;
    fs::current_path(work.path / "a\\b");
    EXPECT_EQ(full_file_name(files, "..\\x.txt").text, work.pc_form() + "\\X.TXT");
    EXPECT_EQ(full_file_name(files, "..\\..\\x.txt").text,
              work.pc_form().substr(0, work.pc_form().rfind('\\')) + "\\X.TXT");
    EXPECT_EQ(full_file_name(files, "y\\..\\..\\x.txt").text, work.pc_form() + "\\X.TXT");
    EXPECT_EQ(full_file_name(files, "..").text, work.pc_form() + "\\");
    fs::current_path(work.path / "a\\b" / "c");
    EXPECT_EQ(full_file_name(files, "..\\x.txt").text, work.pc_form() + "\\a\\b\\X.TXT");
    EXPECT_EQ(full_file_name(files, "..\\..\\x.txt").text, work.pc_form() + "\\X.TXT");
}

// The file-exists test's answer, or the message it raised.
std::string exists_answer(platform::FileSystem& files, std::string_view name) {
    try {
        return find_first_file(files, name);
    } catch (const RunError& error) {
        return std::string("raised ") + std::string(message_text(error.code));
    }
}

TEST(FileExistsTest, FindsTheFirstMatchingOrdinaryFile) {
    TempWorkingDirectory work;
    work.touch("year.txt");
    work.touch("notes");
    work.touch("CALENDAR.199");
    fs::create_directory(work.path / "sub");
    fs::create_directory(work.path / "dirs");
    fs::create_directory(work.path / "dirs" / "inner.txt");
    work.touch("sub/b.dat");
    work.touch("sub/a.dat");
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
    for (const NameCase& c : cases) EXPECT_EQ(exists_answer(files, c.typed), c.full) << c.typed;
}

}  // namespace
}  // namespace zolt::console
