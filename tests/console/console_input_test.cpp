/*
 * Drives key reading, the pause and redirected input against a scripted host, then checks both the
 * keys returned and what the host recorded. Stream flags are set before start_console, because the
 * console carries its own is_console from then on. With a console as input, keys come from the
 * scripted keyboard; with input redirected, each key is one byte of the stream's string.
 */
#include "console/console_input.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.hpp"
#include "console/program_end.hpp"
#include "support/scripted_host.hpp"

namespace zolt::console {
namespace {

using platform::Key;
using testing::ProgramExit;
using testing::ScriptedHost;

// Only the input flag is cleared, so the two assertions together show that input and output are
// asked about separately.
TEST(ConsoleInputStart, AsksWhetherEachStandardStreamIsTheConsole) {
    ScriptedHost scripted;
    scripted.streams.input_console = false;
    Console console = start_console(scripted.host);
    EXPECT_FALSE(console.input.is_console);
    EXPECT_TRUE(console.output_is_console);
}

TEST(KeyboardInput, AWaitingKeyIsTakenAsItIsAndOnlyOnce) {
    const Key cases[] = {testing::char_key('a'), testing::keys::enter,      testing::keys::f1,
                         testing::keys::left,    testing::keys::ctrl_break, Key{0xE0, 0x48}};
    // A fresh host for each key, so that nothing left over from one case can satisfy the next.
    for (const Key key : cases) {
        ScriptedHost scripted;
        Console console = start_console(scripted.host);
        scripted.keyboard.type({key});
        const std::optional<InputKey> taken = read_key(console.input, KeyRead::AlreadyWaiting);
        ASSERT_TRUE(taken);
        EXPECT_EQ(taken->key, key);
        EXPECT_EQ(taken->kind, InputKey::Kind::Key);
        EXPECT_FALSE(read_key(console.input, KeyRead::AlreadyWaiting));  // taken out of the buffer
    }
}

TEST(KeyboardInput, AKeyNotYetTypedIsNotWaitedForUnlessTheReadWaits) {
    ScriptedHost scripted;
    Console console = start_console(scripted.host);
    EXPECT_FALSE(read_key(console.input, KeyRead::AlreadyWaiting));
    // The empty batch comes before the letters, so a read that does not wait still finds nothing
    // although keys follow. The LineKey read waits past it and gets the "l" of "later".
    scripted.keyboard.type(std::vector<platform::KeyboardEvent>{});
    scripted.keyboard.type("later");
    EXPECT_FALSE(read_key(console.input, KeyRead::AlreadyWaiting));
    EXPECT_EQ(read_key(console.input, KeyRead::LineKey)->key, testing::char_key('l'));
}

TEST(KeyboardInput, AKeyGivenBackComesFirstWithoutAWaitAndTypeaheadDropsIt) {
    ScriptedHost scripted;
    Console console = start_console(scripted.host);
    scripted.keyboard.type("b");
    // "b" is already waiting when "a" is given back, so reading "a" and then "b" shows that the
    // returned key goes ahead of the typeahead.
    unread_key(console.input, InputKey{testing::char_key('a')});
    const int flushes = scripted.display.flushes;
    EXPECT_EQ(read_key(console.input, KeyRead::LineKey)->key, testing::char_key('a'));
    EXPECT_EQ(scripted.display.flushes, flushes) << "no wait, so no flush";
    EXPECT_EQ(read_key(console.input, KeyRead::LineKey)->key, testing::char_key('b'));

    unread_key(console.input, InputKey{testing::char_key('c')});
    scripted.keyboard.type("d");
    // Two keys are pending in different places, "c" given back to the console input and "d" in the
    // host's keyboard. The empty read that follows shows that one discard drops both.
    discard_typeahead(console.input);
    EXPECT_FALSE(read_key(console.input, KeyRead::AlreadyWaiting));
    EXPECT_EQ(scripted.keyboard.discards, 1);
}

TEST(ThePause, WaitsForTheNextKeyWithTheDisplayFlushedFirst) {
    ScriptedHost scripted;
    Console console = start_console(scripted.host);
    // The empty batch forces a real wait; without it the down key would already be waiting and
    // on_wait would have nothing to observe.
    scripted.keyboard.type(std::vector<platform::KeyboardEvent>{});
    scripted.keyboard.type({testing::keys::down});
    screen_write(console.screen, "More:");
    const int flushes = scripted.display.flushes;
    bool flushed_before_the_wait = false;
    // The comparison is made at the moment of the wait, against a count taken after the write, so
    // a flush that came only after the key would not count.
    scripted.keyboard.on_wait = [&] { flushed_before_the_wait = scripted.display.flushes > flushes; };
    pause_for_key(console);
    EXPECT_TRUE(flushed_before_the_wait);
    EXPECT_FALSE(scripted.keyboard.keys_left());
}

// With redirected input the pause takes any one byte, a line feed right
// after a carriage return too; at the end of input the program ends
// normally, without a key wait.
TEST(ThePause, TakesOneByteOfRedirectedInputAndItsEndEndsTheProgram) {
    ScriptedHost scripted;
    scripted.streams.input_console = false;
    // The explicit length keeps the trailing NUL in the input, so the three pauses take 13, 10 and
    // 0, one byte each.
    scripted.streams.input = std::string("\r\n\0", 3);
    Console console = start_console(scripted.host);
    for (int pause = 1; pause <= 3; ++pause) pause_for_key(console);
    EXPECT_EQ(scripted.streams.input_position, 3u);
    try {
        pause_for_key(console);
        FAIL() << "the end of input did not end the program";
    } catch (const InputEndRaised&) {
    }
    // The program flow ends the program normally for it.
    try {
        // The scripted host turns the program's exit into a ProgramExit exception, which brings
        // the status back to the test.
        end_program(console);
    } catch (const ProgramExit& exit) {
        EXPECT_EQ(exit.status, 0);
    }
    EXPECT_EQ(scripted.streams.output, "");
    EXPECT_EQ(scripted.keyboard.discards, 0);
}

// Ctrl-C as the terminal's signal at the pause (standard input redirected,
// the terminal's signal keys working) raises the break.
TEST(ThePause, ABreakThatCameAsASignalRaisesTheBreak) {
    ScriptedHost scripted;
    scripted.streams.input_console = false;
    scripted.streams.input = "x";
    // The index is a position in the input: the read at position 0 yields the break in place of
    // "x", so the position stays at 0.
    scripted.streams.instead_of_byte[0] = platform::InputByte::Kind::Break;
    Console console = start_console(scripted.host);
    EXPECT_THROW(pause_for_key(console), BreakRaised);
    EXPECT_EQ(scripted.streams.input_position, 0u);
}

TEST(RedirectedInput, EveryByteIsAKeyOfItsCodeAloneAndItsEndIsKept) {
    ScriptedHost scripted;
    scripted.streams.input_console = false;
    scripted.streams.input = std::string("\0\r\n\x80", 4);
    Console console = start_console(scripted.host);
    std::vector<Key> keys;
    // The loop ends on an empty optional, not on a zero key, so the leading NUL byte does not stop
    // it.
    while (const std::optional<InputKey> key = read_key(console.input, KeyRead::AnyKey)) {
        EXPECT_EQ(key->kind, InputKey::Kind::Byte);
        keys.push_back(key->key);
    }
    // The first number is the byte's value taken as unsigned, so 0x80 arrives as 128, and the
    // second is 0 for every byte.
    EXPECT_EQ(keys, (std::vector<Key>{{0, 0}, {13, 0}, {10, 0}, {0x80, 0}}));
    scripted.streams.input += "more";  // read no further once the input has ended
    EXPECT_FALSE(read_key(console.input, KeyRead::LineKey));
}

}  // namespace
}  // namespace zolt::console
