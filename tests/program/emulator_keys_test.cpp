// The program's keys in real terminal emulators (on a private virtual
// display), pressed as a user presses them. What the line editor made of
// them is read back through the file name it leaves: the file of the
// expected name exists first, so only that name gets the overwrite question,
// which "y" answers, and the file then holds the calendar of the year typed.

#include <gtest/gtest.h>

#include "support/emulator_session.hpp"
#include "support/expected_calendar.hpp"
#include "support/files.hpp"

namespace zolt::testing {
namespace {

// Answers the overwrite question for the file name the keys gave and checks
// that the program ended well, leaving only that file, with the calendar.
void expect_calendar_written_over(EmulatorSession& terminal, const TemporaryDirectory& directory,
                                  const std::string& name, int year, const std::vector<std::string>& enter) {
    ASSERT_TRUE(terminal.wait_until_idle());
    terminal.type("y");
    terminal.press(enter);
    const auto ending = terminal.wait_for_end();
    ASSERT_TRUE(ending) << "the program did not end";
    EXPECT_EQ(ending->status, 0);
    EXPECT_EQ(ending->settings_after, ending->settings_before);
    EXPECT_EQ(directory_names(directory.path), std::vector<std::string>{name}) << "no file of another name";
    EXPECT_TRUE(read_file(directory.path / name) == year_bytes(year)) << "the overwritten file holds the calendar";
}

TEST(Xterm, AltInsertDeleteArrowsAndCtrlLeftEditTheFileName) {
    const Emulator emulator = xterm_emulator();
    if (const std::string why = EmulatorSession::unavailable(emulator); !why.empty()) GTEST_SKIP() << why;
    TemporaryDirectory directory;
    write_file(directory.path / "XQ.TXT", "an older file\r\n");
    EmulatorSession xterm(emulator, directory.path);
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
    expect_calendar_written_over(xterm, directory, "XQ.TXT", 2024, {"Return"});
}

class Keypad : public ::testing::TestWithParam<Emulator> {};

// The keypad as the program runs it (its transmit mode on): with NumLock on
// its digits type digits; with NumLock off its keys are the navigation keys
// and its 5 does nothing, as on the PC; its Enter is Enter.
TEST_P(Keypad, DigitsWithNumLockAndNavigationKeysWithout) {
    const Emulator& emulator = GetParam();
    if (const std::string why = EmulatorSession::unavailable(emulator); !why.empty()) GTEST_SKIP() << why;
    TemporaryDirectory directory;
    write_file(directory.path / "XQ.TXT", "an older file\r\n");
    EmulatorSession terminal(emulator, directory.path);
    ASSERT_TRUE(terminal.wait_until_idle()) << "the program did not start reading keys";
    // "2042" on the keypad with NumLock on; without it, Left, Left and "24"
    // over "42": the year 2024.
    terminal.press({"Num_Lock", "KP_2", "KP_0", "KP_4", "KP_2", "Num_Lock", "KP_Left", "KP_Left"});
    terminal.type("24");
    terminal.press({"Return"});
    terminal.type("f");
    terminal.press({"Return"});
    ASSERT_TRUE(terminal.wait_until_idle());
    // "qy.txt"; Home, Insert and "x": "xqy.txt"; Right to the "y" and
    // Delete: "xq.txt". Up, Down, PgUp, PgDn and the 5 change nothing; End
    // and "5" give "xq.txt5", Left and Delete take the "5" again.
    terminal.type("qy.txt");
    terminal.press({"KP_Home", "KP_Insert"});
    terminal.type("x");
    terminal.press({"KP_Right", "KP_Delete", "KP_Up", "KP_Down", "KP_Prior", "KP_Next", "KP_Begin", "KP_End"});
    terminal.type("5");
    terminal.press({"KP_Left", "KP_Delete", "KP_Enter"});
    expect_calendar_written_over(terminal, directory, "XQ.TXT", 2024, {"KP_Enter"});
}

INSTANTIATE_TEST_SUITE_P(Emulators, Keypad,
                         ::testing::Values(urxvt_emulator(), st_emulator(), mlterm_emulator(), xterm_emulator()),
                         [](const ::testing::TestParamInfo<Emulator>& param_info) { return param_info.param.name; });

}  // namespace
}  // namespace zolt::testing
