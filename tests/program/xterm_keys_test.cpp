// The program's keys in a real xterm (on a private virtual display), pressed
// as a user presses them. What the line editor made of them is read back
// through the file name it leaves: the file of the expected name exists
// first, so only that name gets the overwrite question, which "y" answers,
// and the file then holds the calendar.

#include <gtest/gtest.h>

#include "support/expected_calendar.hpp"
#include "support/files.hpp"
#include "support/xterm_session.hpp"

namespace zolt::testing {
namespace {

TEST(Xterm, AltInsertDeleteArrowsAndCtrlLeftEditTheFileName) {
    if (const std::string why = XtermSession::unavailable(); !why.empty()) GTEST_SKIP() << why;
    TemporaryDirectory directory;
    write_file(directory.path / "XQ.TXT", "an older file\r\n");
    XtermSession xterm(directory.path);
    ASSERT_TRUE(xterm.wait_until_idle()) << "the program did not start reading keys";
    xterm.type("2024");
    xterm.press({"Return"});
    xterm.type("f");
    xterm.press({"Return"});
    ASSERT_TRUE(xterm.wait_until_idle());
    // "xy", then Alt-d rings the bell (xterm sends Esc d once the program
    // asked for it, not an "ä" that would be typed). ".txt" gives "xy.txt",
    // the cursor at its end; Ctrl-Left goes to "txt", Left before the
    // point; Insert, then "z" is inserted: "xyz.txt". Left, Left (insert
    // mode ends) to "y", Delete: "xz.txt". Alt-Left, Up and Down ring the
    // bell and move nothing, so "q" overwrites the "z": "xq.txt".
    xterm.type("xy");
    xterm.press({"alt+d"});
    xterm.type(".txt");
    xterm.press({"ctrl+Left", "Left", "Insert"});
    xterm.type("z");
    xterm.press({"Left", "Left", "Delete", "alt+Left", "Up", "Down"});
    xterm.type("q");
    xterm.press({"Return"});
    ASSERT_TRUE(xterm.wait_until_idle());
    xterm.type("y");
    xterm.press({"Return"});
    const auto ending = xterm.wait_for_end();
    ASSERT_TRUE(ending) << "the program did not end";
    EXPECT_EQ(ending->status, 0);
    EXPECT_EQ(ending->settings_after, ending->settings_before);
    EXPECT_EQ(directory_names(directory.path), std::vector<std::string>{"XQ.TXT"}) << "no file of another name";
    EXPECT_TRUE(read_file(directory.path / "XQ.TXT") == year_bytes(2024)) << "the overwritten file holds the calendar";
}

}  // namespace
}  // namespace zolt::testing
