// The program's one sequence on the scripted host, for what only it can
// bring about: memory running out, and a signal while the program waits.
// The dialogue itself is tested on the built program (tests/program).

#include <new>
#include <string>

#include <gtest/gtest.h>

#include "calendar/calendar_fixture.hpp"

namespace zolt::testing {
namespace {

// Running out of memory anywhere ends the run like any other failure, with
// the report "Out of string space" and status 255, not with a crash.
TEST(ProgramFlow, RunningOutOfMemoryIsOutOfStringSpace) {
    struct ExhaustedClock final : platform::Clock {
        platform::CivilDate today() override { throw std::bad_alloc(); }
    } clock;
    ScriptedHost scripted;
    scripted.streams.input_console = false;
    scripted.streams.output_console = false;
    scripted.streams.input = "2024\nd\n";
    platform::Host host{scripted.display, scripted.keyboard, scripted.streams, scripted.files, scripted.printers, clock,
                        scripted.process};
    EXPECT_EQ(run_program(host), 255);
    EXPECT_NE(scripted.streams.output.find("\r\nOut of string space in module ZOLT"), std::string::npos)
        << scripted.streams.output;
}

// Told to end by a signal while it waits, the program ends by the signal:
// at the year prompt and at a page's pause alike.
TEST(ProgramFlow, ASignalWhileWaitingEndsTheRunByTheSignal) {
    for (const std::string typed : {"", "2024\rd\r"}) {
        ScriptedHost scripted;
        scripted.keyboard.type(typed);
        // The keys typed, then the terminal hangs up (SIGHUP) while a key is awaited.
        scripted.keyboard.on_wait = [&scripted] {
            if (!scripted.keyboard.keys_left()) throw platform::Terminated{1};
        };
        EXPECT_EQ(run_program(scripted.host), 128 + 1) << typed;
        EXPECT_EQ(scripted.display.trimmed_row(typed.empty() ? 1 : 21), typed.empty() ? "Year(1899-2031)?" : "More:");
    }
}

}  // namespace
}  // namespace zolt::testing
