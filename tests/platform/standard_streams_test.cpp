#include "platform/linux/process/standard_streams.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <string>

namespace zolt::platform {
namespace {

struct Pipe {
    Pipe() { EXPECT_EQ(pipe2(fds, O_CLOEXEC), 0); }
    ~Pipe() {
        close_read();
        close_write();
    }
    void close_read() {
        if (fds[0] >= 0) ::close(fds[0]);
        fds[0] = -1;
    }
    void close_write() {
        if (fds[1] >= 0) ::close(fds[1]);
        fds[1] = -1;
    }
    std::string drain() {
        std::string text;
        char buffer[4096];
        fcntl(fds[0], F_SETFL, O_NONBLOCK);
        for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
            text.append(buffer, static_cast<std::size_t>(n));
        return text;
    }
    int fds[2];
};

InputByte byte(char value) { return {InputByte::Kind::Byte, static_cast<std::uint8_t>(value)}; }
const InputByte end_of_input{InputByte::Kind::End};

TEST(LinuxStreams, ReadsStandardInputByteByByteToItsEnd) {
    Pipe in;
    const std::string bytes = "20\r\n" + std::string(70000, 'x') + std::string(1, '\0') + "\xff";
    std::string read_back;
    LinuxStreams streams(in.fds[0], 1);
    // Written in two parts, so that reading takes several pieces.
    ASSERT_EQ(::write(in.fds[1], bytes.data(), 4), 4);
    EXPECT_EQ(streams.read_byte(), byte('2'));
    read_back += '2';
    const pid_t writer = fork();
    if (writer == 0) {
        (void)!::write(in.fds[1], bytes.data() + 4, bytes.size() - 4);
        _exit(0);
    }
    in.close_write();
    for (InputByte next = streams.read_byte(); next.kind == InputByte::Kind::Byte; next = streams.read_byte())
        read_back += static_cast<char>(next.byte);
    waitpid(writer, nullptr, 0);
    EXPECT_EQ(read_back, bytes);
    EXPECT_EQ(streams.read_byte(), end_of_input);
}

// A file for standard input, removed from its directory at once.
int input_file(const std::string& bytes) {
    char name[] = "/tmp/zolt-input-XXXXXX";
    const int file = mkstemp(name);
    if (file < 0) return -1;
    unlink(name);
    if (::write(file, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) return -1;
    lseek(file, 0, SEEK_SET);
    return file;
}

// The number of read(2) calls this process has made.
long reads_made() {
    std::ifstream io("/proc/self/io");
    std::string field;
    long count = -1;
    while (io >> field >> count)
        if (field == "syscr:") return count;
    return -1;
}

// A regular file is read in blocks, not a byte per read; once given back,
// its offset is just after the last byte used, wherever the block ended.
TEST(LinuxStreams, ReadsAFileInBlocksAndGivesBackWhatItDidNotUse) {
    const std::string bytes = std::string(1'000'000, '7') + "\rnext";
    const int file = input_file(bytes);
    ASSERT_GE(file, 0);
    LinuxStreams streams(file, 1);
    const long reads_before = reads_made();
    ASSERT_GE(reads_before, 0);
    std::string read_back;
    for (InputByte next; (next = streams.read_byte()) != end_of_input && next != byte('\r');)
        read_back += static_cast<char>(next.byte);
    EXPECT_TRUE(read_back == bytes.substr(0, 1'000'000));
    EXPECT_LT(reads_made() - reads_before, 1000) << "a read per byte";
    streams.give_back_unused_input();
    EXPECT_EQ(lseek(file, 0, SEEK_CUR), 1'000'001);
    EXPECT_EQ(streams.read_byte(), byte('n'));
    streams.give_back_unused_input();
    EXPECT_EQ(lseek(file, 0, SEEK_CUR), 1'000'002);
    ::close(file);
}

// A pipe stays a byte per read: nothing is taken beyond what is used.
TEST(LinuxStreams, TakesNothingFromAPipeBeyondWhatIsUsed) {
    Pipe in;
    ASSERT_EQ(::write(in.fds[1], "2024\rrest", 9), 9);
    LinuxStreams streams(in.fds[0], 1);
    for (char c : std::string("2024\r")) EXPECT_EQ(streams.read_byte(), byte(c));
    streams.give_back_unused_input();
    in.close_write();
    EXPECT_EQ(in.drain(), "rest");
}

// Input is UTF-8 text, as at the terminal: each character is its byte of
// the PC's code page, a character the code page lacks is left out, and a
// byte of no well-formed sequence is the PC's byte it is. The same from a
// pipe, a byte per read, and from a file, in blocks.
TEST(LinuxStreams, ReadsUtf8CharactersAsTheirPcBytes) {
    struct Case {
        std::string input;
        std::string read;
    };
    const Case cases[] = {
        {"caf\xc3\xa9\r", "caf\x82\r"},
        {"\xe2\x96\x91\xce\x98\xc2\xa0", "\xb0\xe9\xff"},  // ░Θ and the no-break space
        {"a\xe2\x82\xac\xf0\x9f\x98\x80"
         "b",
         "ab"},                                            // € and 😀: not in the code page
        {"\xe9t\xe9", "\xe9t\xe9"},                        // Latin-1
        {"\x82\x8a\xff", "\x82\x8a\xff"},                  // a PC text file
        {"\xc3(\xe2\x82\r", "\xc3(\xe2\x82\r"},            // sequences cut short
        {"\xc0\xaf\xed\xa0\x80", "\xc0\xaf\xed\xa0\x80"},  // overlong, a surrogate
        {"x\xc3", "x\xc3"},                                // cut short by the end
        {"\xc2\x85", ""},                                  // a C1 control
    };
    for (const bool from_file : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE((from_file ? "file " : "pipe ") + c.input);
            Pipe in;
            int fd = in.fds[0];
            if (from_file) {
                fd = input_file(c.input);
                ASSERT_GE(fd, 0);
            } else {
                ASSERT_EQ(::write(in.fds[1], c.input.data(), c.input.size()), static_cast<ssize_t>(c.input.size()));
                in.close_write();
            }
            LinuxStreams streams(fd, 1);
            std::string read_back;
            for (InputByte next; (next = streams.read_byte()) != end_of_input;)
                read_back += static_cast<char>(next.byte);
            EXPECT_EQ(read_back, c.read);
            if (from_file) ::close(fd);
        }
    }
}

// What was read only to see that a sequence was cut short is given back.
TEST(LinuxStreams, GivesBackWhatItReadPastACutSequence) {
    const int file = input_file(
        "\xc3"
        "Rest");
    ASSERT_GE(file, 0);
    LinuxStreams streams(file, 1);
    EXPECT_EQ(streams.read_byte(), byte('\xc3'));
    streams.give_back_unused_input();
    EXPECT_EQ(lseek(file, 0, SEEK_CUR), 1);
    ::close(file);
}

TEST(LinuxStreams, WritesThePcsUpperHalfAsUtf8) {
    Pipe out;
    LinuxStreams streams(-1, out.fds[1]);
    streams.write(std::string("caf\x82\r\n\0\x1b\x7f", 9));
    streams.flush();
    EXPECT_EQ(out.drain(), std::string("caf\xc3\xa9\r\n\0\x1b\x7f", 10));
}

TEST(LinuxStreams, AClosedStandardInputHasEnded) {
    LinuxStreams streams(-1, 1);
    EXPECT_EQ(streams.read_byte(), end_of_input);
}

TEST(LinuxStreams, CollectsOutputUntilFlushedOrInputIsAwaited) {
    Pipe in, out;
    LinuxStreams streams(in.fds[0], out.fds[1]);
    streams.write("Year(1899-2031)");
    streams.write("? ");
    EXPECT_EQ(out.drain(), "");
    in.close_write();
    EXPECT_EQ(streams.read_byte(), end_of_input);
    EXPECT_EQ(out.drain(), "Year(1899-2031)? ");
    streams.write(std::string("\r\n\0", 3));
    streams.flush();
    EXPECT_EQ(out.drain(), std::string("\r\n\0", 3));
}

TEST(LinuxStreams, OutputToAClosedPipeIsNoFailure) {
    const auto earlier = std::signal(SIGPIPE, SIG_IGN);  // as the host sets it
    Pipe out;
    out.close_read();
    LinuxStreams streams(0, out.fds[1]);
    streams.write("lost");
    streams.flush();
    streams.write("lost too");
    streams.flush();
    EXPECT_TRUE(streams.output_refused);
    std::signal(SIGPIPE, earlier);
}

TEST(LinuxStreams, PipesAreNotTheConsole) {
    Pipe p;
    LinuxStreams streams(p.fds[0], p.fds[1]);
    EXPECT_FALSE(streams.output_is_console());
    EXPECT_FALSE(streams.input_is_console());
}

}  // namespace
}  // namespace zolt::platform
