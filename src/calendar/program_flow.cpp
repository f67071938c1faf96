#include "calendar/program_flow.hpp"

#include <new>

#include "calendar/destination_dialogue.hpp"
#include "calendar/month_page.hpp"
#include "calendar/year_tables.hpp"
#include "console/errors.hpp"
#include "console/output_channel.hpp"
#include "console/program_end.hpp"
#include "console/prompted_input.hpp"
#include "console/runtime.hpp"
#include "console/screen.hpp"
#include "console/text.hpp"

namespace zolt::calendar {

std::int16_t ask_year(console::Runtime& rt) {
    for (;;) {
        // An out-of-range year brings the whole prompt back, with no message.
        console::write_console_text(rt, "Year(1899-2031)");
        const std::int16_t year = console::input_integer(rt);
        if (year >= 1899 && year <= 2031) return year;
    }
}

namespace {

// The one fixed sequence; every failure ends it with the error report.
[[noreturn]] void run_sequence(console::Runtime& rt) {
    try {
        CalendarRun run;
        // A rejected destination answer or "n" to the overwrite question
        // starts the dialogue again at the year.
        for (;;) {
            run.year = ask_year(rt);
            if (choose_destination(rt, run)) break;
        }
        MonthTable months;
        build_year_tables(rt, run, months);
        console::write_text(rt, console::character_text(12));
        for (int month = 1; month <= 12; ++month) render_month(rt, run, months, month);
        console::end_program(rt);
    } catch (const console::RunError& error) {
        console::report_error(rt, error);
    } catch (const std::bad_alloc&) {
        console::report_error(rt, console::run_error(error::out_of_string_space));
    }
}

}  // namespace

void run_calendar(platform::Host& host) {
    console::Runtime rt = console::start_console(host);
    try {
        run_sequence(rt);
    } catch (const platform::Terminated& terminated) {
        // Told to end while waiting, also during an error report's key wait.
        console::end_by_signal(rt, terminated.signal_number);
    }
}

}  // namespace zolt::calendar
