// The Linux file system as drive C: the current directory in PC form, the
// case-insensitive lookup, the search for ordinary files, and opening,
// writing and closing files, on real temporary directories.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/linux/files/files.hpp"
#include "support/files.hpp"
#include "support/forked_copy.hpp"
#include "support/pseudo_terminal.hpp"

namespace zolt::platform {
namespace {

namespace fs = std::filesystem;

std::string pc_form(const fs::path& path) {
    std::string text = path.string();
    for (char& c : text)
        if (c == '/') c = '\\';
    return "C:" + text;
}

using testing::drop_root;
using testing::in_child;
using testing::PseudoTerminal;
using testing::read_file;
using testing::TemporaryDirectory;
using testing::write_file;

TEST(LinuxFileSystem, DriveCIsTheOnlyDrive) {
    LinuxFileSystem files;
    EXPECT_TRUE(files.drive_exists('C'));
    for (char drive : {'A', 'B', 'D', 'Z', 'c'}) EXPECT_FALSE(files.drive_exists(drive)) << drive;
    EXPECT_EQ(files.current_directory('A'), std::nullopt);
}

TEST(LinuxFileSystem, CurrentDirectoryIsTheWorkingDirectorysNames) {
    TemporaryDirectory dir;
    const fs::path previous = fs::current_path();
    LinuxFileSystem files;

    fs::create_directory(dir.path / "a\\b");
    fs::current_path(dir.path / "a\\b");
    std::vector<std::string> names;
    for (const fs::path& name : dir.path / "a\\b") names.push_back(name.string());
    names.erase(names.begin());  // the root
    EXPECT_EQ(files.current_directory('C'), names);
    EXPECT_EQ(names.back(), "a\\b");
    fs::current_path("/");
    EXPECT_EQ(files.current_directory('C'), std::vector<std::string>{});

    // A working directory that was removed cannot be read.
    fs::create_directory(dir.path / "gone");
    fs::current_path(dir.path / "gone");
    fs::remove(dir.path / "gone");
    EXPECT_EQ(files.current_directory('C'), std::nullopt);
    fs::current_path(previous);
}

struct LookupCase {
    std::string full_name;  // below the temporary directory
    std::string host_path;  // expected, below the temporary directory
};

TEST(LinuxFileSystem, HostPathFindsEachComponentExactlyElseIgnoringCase) {
    TemporaryDirectory dir;
    write_file(dir.path / "year.txt", "");
    write_file(dir.path / "Mixed.Txt", "");
    write_file(dir.path / "ABC", "");
    write_file(dir.path / "abc", "");
    write_file(dir.path / "aBc.x", "");
    write_file(dir.path / "Abc.X", "");
    write_file(dir.path / "\xc3\xa9.txt", "");     // é.txt
    write_file(dir.path / "caf\xc3\xa9.txt", "");  // café.txt
    write_file(dir.path / "caf\xe9.txt", "");      // a Latin-1 name, no UTF-8
    fs::create_directory(dir.path / "sub");
    write_file(dir.path / "sub" / "Inner.dat", "");

    const LookupCase cases[] = {
        {"\\YEAR.TXT", "/year.txt"},
        {"\\year.txt", "/year.txt"},
        {"\\MIXED.TXT", "/Mixed.Txt"},
        {"\\ABC", "/ABC"},      // exact
        {"\\abc", "/abc"},      // exact
        {"\\Abc", "/ABC"},      // of ABC and abc, the first in byte order
        {"\\ABC.X", "/Abc.X"},  // of Abc.X and aBc.x, the first in byte order
        {"\\SUB\\INNER.DAT", "/sub/Inner.dat"},
        {"\\SUB/INNER.DAT", "/sub/Inner.dat"},
        {"\\SUB\\\\INNER.DAT", "/sub/Inner.dat"},
        {"\\NEW.TXT", "/NEW.TXT"},  // no such entry: as written
        {"\\MISSING\\X.TXT", "/MISSING/X.TXT"},
        {"\\SUB\\", "/sub/"},  // a directory stays one
        {"\\MISSING\\", "/MISSING/"},
        // The PC's characters beyond ASCII are the UTF-8 characters they show.
        {"\\CAF\x82.TXT", "/caf\xc3\xa9.txt"},            // CAFé.TXT
        {"\\\x82.TXT", "/\xc3\xa9.txt"},                  // é.TXT
        {"\\\x90.TXT", "/\xc3\x89.TXT"},                  // É.TXT: only A to Z have a case
        {"\\NA\x8bVE.TXT", "/NA\xc3\xafVE.TXT"},          // NAïVE.TXT, new
        {"\\\xb0\xe1.TXT", "/\xe2\x96\x91\xc3\x9f.TXT"},  // ░ß.TXT, new
        {"\\CAF\xe9.TXT", "/CAF\xce\x98.TXT"},            // CAFΘ.TXT, never the Latin-1 name
    };
    for (const LookupCase& c : cases)
        EXPECT_EQ(host_path(pc_form(dir.path) + c.full_name), dir.path.string() + c.host_path) << c.full_name;
    EXPECT_EQ(host_path("C:\\"), "/");
}

// The working directory is inserted into the full name as Linux names it: a
// "\\" in one of its names is a character of that name, however the rest
// is split; and a component's final dot is dropped, as "NOEXT." is the PC
// file NOEXT with an empty extension.
TEST(LinuxFileSystem, HostPathKeepsTheWorkingDirectoryWholeAndDropsAFinalDot) {
    TemporaryDirectory dir;
    const fs::path odd = dir.path / "a\\b";
    fs::create_directories(odd / "sub");
    fs::create_directories(dir.path / "a" / "b");
    write_file(dir.path / "noext", "");
    const std::string working = odd.string();
    struct Case {
        std::string full_name;  // behind "C:"
        std::string working_directory;
        std::string host_path;
    };
    const std::string at = pc_form(dir.path).substr(2);
    const Case cases[] = {
        {at + "\\a\\b\\X.TXT", working, odd.string() + "/X.TXT"},
        {at + "\\a\\b\\SUB\\X.TXT", working, odd.string() + "/sub/X.TXT"},
        {at + "\\a\\b\\", working, odd.string() + "/"},
        // Without the working directory, or beside it, "\\" separates.
        {at + "\\a\\b\\X.TXT", "", dir.path.string() + "/a/b/X.TXT"},
        {at + "\\a\\X.TXT", working, dir.path.string() + "/a/X.TXT"},
        {at + "\\a\\bc\\X.TXT", working, dir.path.string() + "/a/bc/X.TXT"},
        {at + "\\NOEXT.", "", dir.path.string() + "/noext"},
        {at + "\\NEW.", "", dir.path.string() + "/NEW"},
        {at + "\\A.\\B\\NOEXT.", "", dir.path.string() + "/a/b/NOEXT"},
        {at + "\\NOEXT.TXT", "", dir.path.string() + "/NOEXT.TXT"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(host_path("C:" + c.full_name, c.working_directory), c.host_path)
            << c.full_name << " in " << c.working_directory;
}

struct MatchCase {
    std::string pattern;
    std::string host_name;
    bool matches;
};

TEST(LinuxFileSystem, PatternsMatchThePcWayIgnoringCase) {
    const MatchCase cases[] = {
        {"*.*", "notes", true},
        {"*.*", "a.b.c", true},
        {"*.*", "CALENDAR.199", true},
        {"*", "notes", true},
        {"*", "a.txt", false},  // "*" alone asks for no extension
        {"*.TXT", "Year.txt", true},
        {"*.TXT", "a.b.txt", true},  // split at the last dot
        {"*.TXT", "year.txt.bak", false},
        {"*.TXT", "year.tx", false},
        {"Y???.TXT", "year.txt", true},
        {"Y???.TXT", "yr.txt", true},  // "?" also matches the end of the part
        {"Y?.TXT", "year.txt", false},
        {"?.TXT", "ab.txt", false},
        {"A*", "abc", true},
        {"A*", "abc.d", false},
        {"A*.*", "abc.d", true},
        {"*.T*", "x.t", true},
        {"*.T*", "x", false},
        {"*.", "noext", true},
        {"*.", "a.b", false},
        {"*.?", "a.", true},
        {"CAL?.*", "cal", true},
        {"\xe9*.*", "\xc9x", false},  // only A to Z have a case
        // Beyond ASCII, a character of the pattern is a character of the name.
        {"CAF\x82.TXT", "caf\xc3\xa9.txt", true},
        {"CAF?.TXT", "caf\xc3\xa9.txt", true},
        {"CA?.TXT", "caf\xc3\xa9.txt", false},
        {"CAF\x82.TXT", "CAF\xc3\x89.TXT", false},  // é is not É
        {"CAF?.TXT", "caf\xe9.txt", true},          // a byte of no UTF-8 is one character
        {"?.*", "\xe2\x96\x91", true},
    };
    for (const MatchCase& c : cases) {
        TemporaryDirectory dir;
        write_file(dir.path / c.host_name, "");
        LinuxFileSystem files;
        const FoundFile found = files.find_first(pc_form(dir.path) + "\\" + c.pattern);
        EXPECT_EQ(found.error, error::none);
        EXPECT_EQ(found.name, c.matches ? c.host_name : "") << c.pattern << " against " << c.host_name;
    }
}

TEST(LinuxFileSystem, SearchFindsOnlyOrdinaryFilesFirstInByteOrder) {
    TemporaryDirectory dir;
    fs::create_directory(dir.path / "a_dir.txt");
    write_file(dir.path / ".hidden.txt", "");
    ASSERT_EQ(mkfifo((dir.path / "b_fifo.txt").c_str(), 0644), 0);
    write_file(dir.path / "z_real.txt", "");
    fs::create_symlink(dir.path / "z_real.txt", dir.path / "c_link.txt");
    fs::create_symlink(dir.path / "nowhere", dir.path / "b_dangling.txt");
    LinuxFileSystem files;
    const std::string base = pc_form(dir.path) + "\\";

    EXPECT_EQ(files.find_first(base + "*.TXT").name, "c_link.txt");
    EXPECT_EQ(files.find_first(base + "*.*").name, "c_link.txt");
    EXPECT_EQ(files.find_first(base + "A_DIR.TXT").name, "");
    EXPECT_EQ(files.find_first(base + "B_FIFO.TXT").name, "");
    EXPECT_EQ(files.find_first(base + "B_DANGLING.TXT").name, "");
    EXPECT_EQ(files.find_first(base + "Z_REAL.TXT").name, "z_real.txt");

    write_file(dir.path / "B.TXT", "");
    write_file(dir.path / "a.txt", "");
    EXPECT_EQ(files.find_first(base + "*.TXT").name, "B.TXT");  // upper case sorts first
    EXPECT_EQ(files.find_first(base + "?.TXT").name, "B.TXT");
    EXPECT_EQ(files.find_first(base + "A.TXT").name, "a.txt");
}

TEST(LinuxFileSystem, SearchInAMissingDirectoryFindsNothingWithoutFailing) {
    TemporaryDirectory dir;
    write_file(dir.path / "file", "");
    LinuxFileSystem files;
    for (const std::string name :
         {"\\MISSING\\*.*", "\\MISSING\\X.TXT", "\\FILE\\X.TXT", "\\FILE\\*.*", "\\NONE.TXT"}) {
        const FoundFile found = files.find_first(pc_form(dir.path) + name);
        EXPECT_EQ(found.name, "") << name;
        EXPECT_EQ(found.error, error::none) << name;
    }
}

TEST(LinuxFileSystem, OpeningAMissingFileCreatesAnOrdinaryFile) {
    TemporaryDirectory dir;
    LinuxFileSystem files;
    const mode_t mask = umask(022);
    const OpenedFile file = files.open_output(pc_form(dir.path) + "\\NEW.TXT");
    umask(mask);
    ASSERT_EQ(file.error, error::none);
    EXPECT_FALSE(file.existed);
    EXPECT_FALSE(file.character_device);
    struct stat status;
    ASSERT_EQ(stat((dir.path / "NEW.TXT").c_str(), &status), 0);
    EXPECT_TRUE(S_ISREG(status.st_mode));
    EXPECT_EQ(status.st_mode & 0777, 0644u);
    EXPECT_EQ(fcntl(file.handle, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
    EXPECT_EQ(files.close(file.handle), error::none);
}

TEST(LinuxFileSystem, AnExistingFileIsOpenedUnchangedUntilCut) {
    TemporaryDirectory dir;
    write_file(dir.path / "year.txt", "the old calendar");
    LinuxFileSystem files;
    const OpenedFile file = files.open_output(pc_form(dir.path) + "\\YEAR.TXT");
    ASSERT_EQ(file.error, error::none);
    EXPECT_TRUE(file.existed);
    EXPECT_EQ(read_file(dir.path / "year.txt"), "the old calendar");
    EXPECT_FALSE(fs::exists(dir.path / "YEAR.TXT"));

    EXPECT_EQ(files.truncate(file.handle), error::none);
    const WriteResult result = files.write(file.handle, "new");
    EXPECT_EQ(result.written, 3u);
    EXPECT_EQ(result.error, error::none);
    EXPECT_EQ(files.close(file.handle), error::none);
    EXPECT_EQ(read_file(dir.path / "year.txt"), "new");
}

TEST(LinuxFileSystem, ACharacterDeviceIsNoDiskFile) {
    LinuxFileSystem files;
    const OpenedFile file = files.open_output("C:\\DEV\\NULL");
    ASSERT_EQ(file.error, error::none);
    EXPECT_TRUE(file.character_device);
    EXPECT_EQ(files.write(file.handle, "calendar").written, 8u);
    EXPECT_EQ(files.close(file.handle), error::none);
}

TEST(LinuxFileSystem, ATerminalNamedAsTheFileGetsItsModeBackWhenClosed) {
    PseudoTerminal terminal(PseudoTerminal::Mode::AsOpened);
    LinuxFileSystem files;
    const OpenedFile opened = files.open_output(pc_form(terminal.device_path()));
    ASSERT_EQ(opened.error, error::none);
    EXPECT_TRUE(opened.character_device);
    EXPECT_EQ(terminal.settings().c_lflag & ICANON, 0u) << "raw while written";
    EXPECT_EQ(files.close(opened.handle), error::none);
    EXPECT_TRUE(terminal.settings_unchanged());
}

TEST(LinuxFileSystem, OpeningFailuresGiveTheirMessages) {
    TemporaryDirectory dir;
    write_file(dir.path / "file", "");
    fs::create_directory(dir.path / "dir");
    LinuxFileSystem files;
    const std::string base = pc_form(dir.path);
    EXPECT_EQ(files.open_output(base + "\\MISSING\\X.TXT").error, error::path_not_found);
    EXPECT_EQ(files.open_output(base + "\\FILE\\X.TXT").error, error::path_not_found);
    EXPECT_EQ(files.open_output(base + "\\DIR").error, error::path_file_access_error);
    EXPECT_EQ(files.open_output(base + "\\" + std::string(300, 'N')).error, error::bad_file_name);
    EXPECT_FALSE(fs::exists(dir.path / "MISSING"));
}

TEST(LinuxFileSystem, AReadOnlyFileCannotBeOpened) {
    TemporaryDirectory dir;
    write_file(dir.path / "year.txt", "keep");
    fs::permissions(dir.path / "year.txt", fs::perms(0444));
    const std::string name = pc_form(dir.path) + "\\YEAR.TXT";
    const std::string result = in_child([&] {
        // The directory itself must stay reachable, or the refusal would be
        // for the path and not for the file.
        if (!drop_root() || access(dir.path.c_str(), X_OK) != 0) return std::string("skip");
        LinuxFileSystem files;
        return std::to_string(files.open_output(name).error);
    });
    if (result == "skip") GTEST_SKIP() << "cannot run as the user nobody with the temporary directory reachable";
    EXPECT_EQ(result, std::to_string(error::path_file_access_error));
    EXPECT_EQ(read_file(dir.path / "year.txt"), "keep");
}

// The file-exists test and the open share one lookup. A name the test found
// missing is created with O_EXCL, so whatever appears there meanwhile (a
// symbolic link planted by someone else, a file) is neither followed nor
// written: "Path/File access error". A link the test found, and the user was
// asked about, is written through, like a shell's ">".
TEST(LinuxFileSystem, ANameFoundMissingIsCreatedWithoutFollowingWhatAppearsMeanwhile) {
    for (const bool link : {true, false}) {
        SCOPED_TRACE(link ? "a link planted" : "a file planted");
        TemporaryDirectory dir;
        write_file(dir.path / "victim", "precious");
        LinuxFileSystem files;
        const std::string name = pc_form(dir.path) + "\\NEW.TXT";
        ASSERT_EQ(files.find_first(name).name, "");
        if (link)
            fs::create_symlink(dir.path / "victim", dir.path / "NEW.TXT");
        else
            write_file(dir.path / "NEW.TXT", "theirs");
        const OpenedFile opened = files.open_output(name);
        EXPECT_EQ(opened.error, error::path_file_access_error);
        EXPECT_EQ(read_file(dir.path / "victim"), "precious");
        if (!link) {
            EXPECT_EQ(read_file(dir.path / "NEW.TXT"), "theirs");
        }
    }
}

TEST(LinuxFileSystem, ALinkTheTestFoundIsWrittenThrough) {
    TemporaryDirectory dir;
    write_file(dir.path / "target", "old");
    fs::create_symlink(dir.path / "target", dir.path / "LINK.TXT");
    LinuxFileSystem files;
    const std::string name = pc_form(dir.path) + "\\LINK.TXT";
    ASSERT_EQ(files.find_first(name).name, "LINK.TXT");
    const OpenedFile opened = files.open_output(name);
    ASSERT_EQ(opened.error, error::none);
    EXPECT_TRUE(opened.existed);
    EXPECT_EQ(files.truncate(opened.handle), error::none);
    EXPECT_EQ(files.write(opened.handle, "new").written, 3u);
    EXPECT_EQ(files.close(opened.handle), error::none);
    EXPECT_EQ(read_file(dir.path / "target"), "new");
    EXPECT_TRUE(fs::is_symlink(dir.path / "LINK.TXT"));
}

// A file another run holds (an exclusive flock) is the PC's sharing refusal,
// "Permission denied", before a byte of it changes; once let go it opens.
TEST(LinuxFileSystem, AFileLockedByAnotherIsRefusedUntilLetGo) {
    TemporaryDirectory dir;
    write_file(dir.path / "same.txt", "theirs");
    const int theirs = open((dir.path / "same.txt").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(flock(theirs, LOCK_EX), 0);
    LinuxFileSystem files;
    const std::string name = pc_form(dir.path) + "\\SAME.TXT";
    EXPECT_EQ(files.open_output(name).error, error::permission_denied);
    EXPECT_EQ(read_file(dir.path / "same.txt"), "theirs");
    close(theirs);
    const OpenedFile opened = files.open_output(name);
    ASSERT_EQ(opened.error, error::none);
    // Held while open: a second open of the name is refused.
    EXPECT_EQ(files.open_output(name).error, error::permission_denied);
    EXPECT_EQ(files.close(opened.handle), error::none);
}

// The PC's read-only attribute is a file with no write permission for
// anyone: refused for every user, root too, and left as it was. A file the
// program creates itself is never refused, whatever the umask made of it.
TEST(LinuxFileSystem, AFileWithoutAnyWritePermissionIsReadOnlyForEveryUser) {
    struct Case {
        fs::perms mode;
        ErrorCode code;
    };
    const bool root = geteuid() == 0;
    for (const Case& c :
         {Case{fs::perms(0444), error::path_file_access_error}, Case{fs::perms(0555), error::path_file_access_error},
          Case{fs::perms(0000), error::path_file_access_error}, Case{fs::perms(0644), error::none},
          Case{fs::perms(0200), error::none},
          Case{fs::perms(0464), root ? error::none : error::path_file_access_error}}) {
        TemporaryDirectory dir;
        write_file(dir.path / "year.txt", "keep");
        fs::permissions(dir.path / "year.txt", c.mode);
        LinuxFileSystem files;
        const OpenedFile opened = files.open_output(pc_form(dir.path) + "\\YEAR.TXT");
        EXPECT_EQ(opened.error, c.code) << "mode " << std::oct << static_cast<int>(c.mode);
        if (opened.error == error::none) files.close(opened.handle);
        // Readable again first: only root may read a file of mode 0000 or 0200.
        fs::permissions(dir.path / "year.txt", fs::perms::owner_read, fs::perm_options::add);
        EXPECT_EQ(read_file(dir.path / "year.txt"), "keep") << "mode " << std::oct << static_cast<int>(c.mode);
    }
    TemporaryDirectory dir;
    const mode_t mask = umask(0777);
    LinuxFileSystem files;
    const OpenedFile created = files.open_output(pc_form(dir.path) + "\\NEW.TXT");
    umask(mask);
    ASSERT_EQ(created.error, error::none);
    EXPECT_EQ(files.write(created.handle, "new").written, 3u);
    EXPECT_EQ(files.close(created.handle), error::none);
}

TEST(LinuxFileSystem, NoFreeHandleIsTooManyFiles) {
    TemporaryDirectory dir;
    const std::string name = pc_form(dir.path) + "\\NEW.TXT";
    const std::string result = in_child([&] {
        // The sanitizers' type checks need a handle of their own: the first
        // call and the end of the object come while handles are free.
        LinuxFileSystem files;
        files.drive_exists('C');
        const rlimit limit{64, 64};
        setrlimit(RLIMIT_NOFILE, &limit);
        std::vector<int> taken{open("/dev/null", O_RDONLY)};
        for (int fd; (fd = dup(taken.front())) >= 0;) taken.push_back(fd);
        const ErrorCode code = files.open_output(name).error;
        for (int fd : taken) close(fd);
        return std::to_string(code);
    });
    EXPECT_EQ(result, std::to_string(error::too_many_files));
}

TEST(LinuxFileSystem, AFileSizeLimitGivesAShortWriteAndDiskFull) {
    TemporaryDirectory dir;
    const std::string name = pc_form(dir.path) + "\\BIG.TXT";
    const std::string result = in_child([&] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{1000, 1000};
        setrlimit(RLIMIT_FSIZE, &limit);
        LinuxFileSystem files;
        const OpenedFile file = files.open_output(name);
        const WriteResult first = files.write(file.handle, std::string(512, 'a'));
        const WriteResult second = files.write(file.handle, std::string(512, 'b'));
        return std::to_string(first.written) + " " + std::to_string(second.written) + " " +
               std::to_string(second.error);
    });
    EXPECT_EQ(result, "512 488 " + std::to_string(error::disk_full));
    EXPECT_EQ(fs::file_size(dir.path / "BIG.TXT"), 1000u);
}

}  // namespace
}  // namespace zolt::platform
