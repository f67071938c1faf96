// The file name rules and the file-exists test on the scripted file system:
// drives A (at its root) and C (in \WORK). The same on the Linux file system
// is tested in tests/platform.

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console/errors.hpp"
#include "console/file_names.hpp"
#include "support/raised.hpp"
#include "support/scripted_host.hpp"

namespace zolt::console {
namespace {

using testing::ScriptedFileSystem;

// Drive A at its root beside drive C in \WORK.
ScriptedFileSystem work_file_system() {
    ScriptedFileSystem files;
    files.drives['A'] = "\\";
    return files;
}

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
    ScriptedFileSystem files = work_file_system();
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
    ScriptedFileSystem files = work_file_system();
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
    files.drives['C'] = std::nullopt;  // a current directory that cannot be read
    EXPECT_EQ(raised_code(files, "year.txt"), error::device_unavailable);
    EXPECT_EQ(raised_code(files, "\\year.txt"), 0);  // no current directory needed
}

TEST(FileNameRules, LimitTheFullNameWithTheInsertedDirectoryTo129Characters) {
    ScriptedFileSystem files = work_file_system();
    files.drives['C'] = "\\" + std::string(115, 'D');  // "C:\DDD...D\" is 119 characters
    EXPECT_EQ(full_file_name(files, "abcdefgh.t").text.size(), 129u);
    EXPECT_EQ(raised_code(files, "abcdefgh.tx"), error::bad_file_name);
    EXPECT_EQ(raised_code(files, "abcdefghijk"), error::bad_file_name);
    // Characters dropped from the extension do not count.
    EXPECT_EQ(full_file_name(files, "abcdef.tuvwxyz").text.size(), 129u);
    // The limit is on the full name as it ends up, after ".." took its part.
    EXPECT_EQ(full_file_name(files, "abcdefgh\\abcdefgh\\..\\..\\y").text.size(), 120u);
}

TEST(FileNameRules, TellAPatternOnlyByWhatWasTyped) {
    ScriptedFileSystem files = work_file_system();
    EXPECT_TRUE(full_file_name(files, "*.txt").pattern);
    EXPECT_TRUE(full_file_name(files, "a?").pattern);
    EXPECT_TRUE(full_file_name(files, "*\\x").pattern);
    EXPECT_FALSE(full_file_name(files, "year.txt").pattern);
    EXPECT_FALSE(full_file_name(files, "a.txt*").pattern);  // the "*" was dropped
    files.drives['C'] = "\\what?";
    EXPECT_EQ(full_file_name(files, "year.txt").text, "C:\\what?\\YEAR.TXT");
    EXPECT_FALSE(full_file_name(files, "year.txt").pattern);
}

// The file-exists test's answer, or the message it raised.
std::string exists_answer(platform::FileSystem& files, std::string_view name) {
    return testing::text_or_raised([&] { return find_first_file(files, name); });
}

struct SearchCase {
    std::string typed;
    std::string searched;  // the pattern the file system is asked; empty: none
    std::string answer;
};

TEST(FileExistsTest, SearchesForTheFullNameAndGivesTheFileSystemsAnswer) {
    ScriptedFileSystem files = work_file_system();
    files.entries["C:\\WORK\\YEAR.TXT"] = {};
    files.entries["C:\\WORK\\CALENDAR.199"] = {};
    files.entries["C:\\WORK\\SUB\\B.DAT"] = {};
    files.entries["C:\\WORK\\SUB\\A.DAT"] = {};
    const SearchCase cases[] = {
        {"year.txt", "C:\\WORK\\YEAR.TXT", "YEAR.TXT"},
        {"calendar1990", "C:\\WORK\\CALENDAR.199", "CALENDAR.199"},
        {"*.dat", "C:\\WORK\\*.DAT", ""},
        {"sub\\*.dat", "C:\\WORK\\SUB\\*.DAT", "A.DAT"},
        // An empty name part is every file of the directory.
        {"", "C:\\WORK\\*.*", "CALENDAR.199"},
        {".", "C:\\WORK\\*.*", "CALENDAR.199"},
        {"sub\\", "C:\\WORK\\SUB\\*.*", "A.DAT"},
        {"sub/", "C:\\WORK\\SUB/*.*", "A.DAT"},
        {"a:\\", "A:\\*.*", ""},
        {"missing\\x.txt", "C:\\WORK\\MISSING\\X.TXT", ""},
        // The name rules fail before anything is searched.
        {"scrn:", "", "raised Bad file name"},
        {"LPT1:", "", "raised Bad file name"},
        {"year.txt.bak", "", "raised Bad file name"},
        {"z:x", "", "raised Device unavailable"},
    };
    for (const SearchCase& c : cases) {
        files.searches.clear();
        EXPECT_EQ(exists_answer(files, c.typed), c.answer) << c.typed;
        EXPECT_EQ(files.searches, c.searched.empty() ? std::vector<std::string>{} : std::vector{c.searched}) << c.typed;
    }
}

// A device failure while the drive is searched ends the program with its
// message; the file system reports nothing else.
TEST(FileExistsTest, RaisesTheDeviceFailureOfTheSearch) {
    ScriptedFileSystem files = work_file_system();
    for (const ErrorCode code : {error::disk_not_ready, error::disk_media_error, error::device_io_error}) {
        files.search_failure = code;
        EXPECT_EQ(exists_answer(files, "year.txt"), "raised " + std::string(message_text(code)));
    }
}

}  // namespace
}  // namespace zolt::console
