#include "platform/linux/process/standard_streams.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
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
