#include "calendar/program_flow.hpp"

#include <new>

#include "calendar/destination_dialogue.hpp"
#include "calendar/month_page.hpp"
#include "calendar/year_tables.hpp"
#include "console/console.hpp"
#include "console/console_output.hpp"
#include "console/errors.hpp"
#include "console/output_channel.hpp"
#include "console/program_end.hpp"
#include "console/prompted_input.hpp"
#include "console/text.hpp"

namespace zolt::calendar {

namespace {

// The year prompt and its range loop; returns an accepted year.
std::int16_t ask_year(console::Console& console) {
    for (;;) {
        // An out-of-range year brings the whole prompt back, with no message.
        console::write_console_text(console, "Year(1899-2031)");
        const std::int16_t year = console::input_integer(console);
        if (year >= 1899 && year <= 2031) return year;
    }
}

// The one fixed sequence, up to its last page; every other end is raised.
void run_sequence(console::Console& console) {
    CalendarRun run;
    // A rejected destination answer or "n" to the overwrite question
    // starts the dialogue again at the year.
    for (;;) {
        run.year = ask_year(console);
        if (choose_destination(console, run)) break;
    }
    MonthTable months;
    build_year_tables(console.host.clock, run, months);
    console::write_text(console, console::character_text(12));
    for (int month = 1; month <= 12; ++month) render_month(console, run, months, month);
}

// Every end of the program is decided here: the normal end after the last
// page, the break, the end of redirected input at a pause, and the error
// report for every failure.
[[noreturn]] void run_to_its_end(console::Console& console) {
    try {
        run_sequence(console);
        console::end_program(console);
    } catch (const console::RunError& error) {
        console::end_with_error(console, error);
    } catch (const console::BreakRaised&) {
        console::end_with_break(console);
    } catch (const console::InputEndRaised& end) {
        console::end_program(console, end.caller);
    } catch (const std::bad_alloc&) {
        console::end_with_error(console, console::run_error(error::out_of_string_space));
    }
}

}  // namespace

void run_calendar(platform::Host& host) {
    console::Console console = console::start_console(host);
    try {
        run_to_its_end(console);
    } catch (const platform::Terminated& terminated) {
        // Told to end while waiting, also during an error report's key wait.
        console::end_by_signal(console, terminated.signal_number);
    }
}

}  // namespace zolt::calendar
