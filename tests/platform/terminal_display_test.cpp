#include "platform/linux/terminal/terminal_display.hpp"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/linux/terminal/terminal_setup.hpp"

namespace zolt::platform {
namespace {

// The display writes into a packet socket, where each write(2) stays one
// packet: what a flush sent, and in how many writes, can be read back.
class TerminalDisplayTest : public ::testing::Test {
  protected:
    TerminalDisplayTest() { EXPECT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, ends), 0); }
    ~TerminalDisplayTest() override {
        ::close(ends[0]);
        ::close(ends[1]);
    }

    TerminalDisplay display(std::optional<Position> shown = Position{1, 1}) {
        return TerminalDisplay(ends[0], {80, 25}, start, shown);
    }

    // The writes that arrived so far, one string each.
    std::vector<std::string> writes() {
        std::vector<std::string> packets;
        char buffer[65536];
        for (ssize_t n; (n = ::read(ends[1], buffer, sizeof buffer)) > 0;) packets.emplace_back(buffer, n);
        return packets;
    }

    // Flushes and gives the one write it made.
    std::string flushed(TerminalDisplay& d) {
        d.flush();
        const std::vector<std::string> packets = writes();
        EXPECT_EQ(packets.size(), 1u);
        return packets.empty() ? "" : packets.front();
    }

    int ends[2];
    const std::optional<Position> start{Position{1, 1}};
};

TEST_F(TerminalDisplayTest, MovesTheCursorOnlyWhenItIsNotThereAlready) {
    TerminalDisplay d = display();
    d.write_cells(1, 1, "AB");
    d.write_cells(1, 3, "C");
    d.write_cells(2, 5, "D");
    d.move_cursor(2, 6);
    EXPECT_EQ(flushed(d), "ABC\x1b[2;5HD");
    d.move_cursor(4, 1);
    EXPECT_EQ(flushed(d), "\x1b[4;1H");
}

TEST_F(TerminalDisplayTest, PlacesTheCursorFirstWhenItsPlaceIsUnknown) {
    TerminalDisplay d = display(std::nullopt);
    d.write_cells(1, 1, "A");
    EXPECT_EQ(flushed(d), "\x1b[1;1HA");
}

TEST_F(TerminalDisplayTest, AFlushWithNothingToShowWritesNothing) {
    TerminalDisplay d = display();
    d.move_cursor(1, 1);
    d.flush();
    d.flush();
    EXPECT_TRUE(writes().empty());
}

TEST_F(TerminalDisplayTest, EverythingBetweenFlushesGoesOutInOneWrite) {
    TerminalDisplay d = display();
    for (int row = 1; row <= 24; ++row) d.write_cells(row, 1, std::string(80, 'x'));
    d.scroll_up(1, 24);
    d.bell();
    d.move_cursor(24, 1);
    d.flush();
    EXPECT_EQ(writes().size(), 1u);
}

TEST_F(TerminalDisplayTest, BeyondTheLastColumnIsShownOnTheLastColumn) {
    TerminalDisplay d = display();
    d.write_cells(3, 79, "XY");
    d.move_cursor(3, 81);
    // Autowrap is off: after the last column the terminal's cursor stays on it.
    EXPECT_EQ(flushed(d), "\x1b[3;79HXY");
    d.write_cells(3, 80, "Z");
    EXPECT_EQ(flushed(d), "Z");
}

TEST_F(TerminalDisplayTest, CellsShowTheirGlyphsAndStayInTheirRow) {
    TerminalDisplay d = display();
    d.write_cells(1, 1, std::string("\0\x01\x0d\x7f\xe9", 5));
    d.write_cells(2, 79, "abc");
    EXPECT_EQ(flushed(d), " ☺♪⌂Θ\x1b[2;79Hab");
}

TEST_F(TerminalDisplayTest, ScrollsTheWindowWithItsScrollRegion) {
    TerminalDisplay d = display(Position{5, 3});
    d.scroll_up(1, 24);
    d.move_cursor(24, 1);
    EXPECT_EQ(flushed(d),
              "\x1b[24;1H\x1b"
              "D");
}

TEST_F(TerminalDisplayTest, ScrollsOtherRowsWithARegionOfTheirOwn) {
    TerminalDisplay d = display(Position{5, 3});
    d.scroll_up(3, 10);
    d.move_cursor(5, 3);
    EXPECT_EQ(flushed(d),
              "\x1b[3;10r\x1b[10;1H\x1b"
              "D\x1b[1;24r\x1b[5;3H");
}

// A terminal takes no scroll region of one row: a two-row display's window
// is scrolled by erasing its one row, and no region is set for it.
TEST_F(TerminalDisplayTest, AOneRowWindowIsScrolledByErasingIt) {
    EXPECT_EQ(window_region(2), "");
    EXPECT_EQ(window_region(25), "\x1b[1;24r");
    TerminalDisplay d(ends[0], {80, 2}, start, Position{1, 6});
    d.scroll_up(1, 1);
    EXPECT_EQ(flushed(d), "\x1b[2K");
}

TEST_F(TerminalDisplayTest, ClearsBellsAndCursorLooks) {
    TerminalDisplay d = display();
    d.clear();
    d.bell();
    d.set_cursor(true, CursorShape::Underline);
    d.set_cursor(true, CursorShape::Underline);  // no change: nothing sent
    d.set_cursor(true, CursorShape::Block);
    d.set_cursor(false, CursorShape::Block);
    d.set_cursor(true, CursorShape::Block);
    EXPECT_EQ(flushed(d), "\x1b[2J\a\x1b[4 q\x1b[2 q\x1b[?25l\x1b[?25h");
}

TEST_F(TerminalDisplayTest, SendsTheSetUpFirst) {
    const std::optional<Position> unknown;
    TerminalDisplay d(ends[0], {80, 25}, unknown);
    d.send(window_region(25) + "\x1b[?7l");
    d.move_cursor(24, 1);
    EXPECT_EQ(flushed(d), "\x1b[1;24r\x1b[?7l\x1b[24;1H");
}

}  // namespace
}  // namespace zolt::platform
