/*
 * Runs the calendar on a scripted host and collects what it produced, as file bytes or as display
 * rows. The file and display helpers share one sequence of page steps and differ in the output
 * opened and the destination set. Display pages are gathered by a hook that runs when the keyboard
 * is waited on.
 */
#include "calendar/calendar_fixture.hpp"

#include <algorithm>

#include "calendar/month_page.hpp"
#include "calendar/program_flow.hpp"
#include "calendar/year_tables.hpp"
#include "console/console.hpp"
#include "console/output_channel.hpp"
#include "console/text.hpp"

namespace zolt::testing {

// The separator must not be empty, as it would be found at 0 for ever. Empty parts are kept: "a\n"
// gives "a" and "", and an empty text gives one empty part.
std::vector<std::string> split(std::string_view text, std::string_view separator) {
    std::vector<std::string> parts;
    for (;;) {
        const std::size_t end = text.find(separator);
        parts.emplace_back(text.substr(0, end));
        if (end == std::string_view::npos) return parts;
        text.remove_prefix(end + separator.size());
    }
}

int run_program(platform::Host& host) {
    try {
        calendar::run_calendar(host);
    } catch (const ProgramExit& exit) {
        return exit.status;
    }
}

Rows trimmed_rows(const ScriptedDisplay& display) {
    Rows rows;
    for (int row = 1; row <= display.rows(); ++row) rows.push_back(display.trimmed_row(row));
    return rows;
}

CameraHost::CameraHost() {
    // The hook holds `this`, so the host must stay where it was built.
    scripted.keyboard.on_wait = [this] {
        const Rows rows = trimmed_rows(scripted.display);
        // A whole trimmed row must equal "More:"; the text within a longer row does not count.
        if (std::find(rows.begin(), rows.end(), "More:") != rows.end()) pages.push_back(rows);
    };
}

namespace {

void write_year(console::Console& console, calendar::CalendarRun& run) {
    calendar::MonthTable months;
    // The tables come first, as each month is rendered from them.
    calendar::build_year_tables(console.host.clock, run, months);
    console::write_text(console, console::character_text(12));
    for (int month = 1; month <= 12; ++month) calendar::render_month(console, run, months, month);
    console::close_all_channels(console);
}

}  // namespace

std::string year_in_file(ScriptedHost& scripted, std::int16_t year) {
    console::Console console = console::start_console(scripted.host);
    console::open_output(console, "year.txt");
    calendar::CalendarRun run;
    run.year = year;
    run.destination = calendar::Destination::File;
    write_year(console, run);
    return scripted.files.bytes_of("C:\\WORK\\YEAR.TXT");
}

std::vector<Rows> year_on_display(CameraHost& camera, std::int16_t year) {
    console::Console console = console::start_console(camera.host);
    console::open_output(console, "scrn:");
    // An empty batch first, so that every pause has to wait for its key.
    camera.scripted.keyboard.type(std::vector<platform::KeyboardEvent>{});
    for (int month = 1; month <= 12; ++month) camera.scripted.keyboard.type(" ");
    calendar::CalendarRun run;
    run.year = year;
    run.destination = calendar::Destination::Display;
    write_year(console, run);
    // Pages add up over the camera's life, so a second year on the same camera would follow the
    // first.
    return camera.pages;
}

}  // namespace zolt::testing
