#include "calendar/destination_dialogue.hpp"

#include <string_view>

#include "console/console.hpp"
#include "console/console_output.hpp"
#include "console/errors.hpp"
#include "console/file_names.hpp"
#include "console/output_channel.hpp"
#include "console/prompted_input.hpp"
#include "console/text.hpp"

namespace zolt::calendar {
namespace {

// The answer's failure (its input ended) is reported at the question's place.
console::Text ask(console::Console& console, std::string_view prompt,
                  console::CallSite caller = console::CallSite::here()) {
    console::write_console_text(console, prompt);
    return console::input_text(console, caller);
}

// The overwrite question, asked until the answer is y or n.
bool overwrite_confirmed(console::Console& console) {
    for (;;) {
        const console::Text answer = console::lower_case(ask(console, "File exists. Overwrite(y/n)"));
        if (console::texts_equal(answer, "y")) return true;
        if (console::texts_equal(answer, "n")) return false;
    }
}

}  // namespace

bool choose_destination(console::Console& console, CalendarRun& run) {
    const console::Text answer = console::lower_case(ask(console, "(d)isplay, (p)rinter, (f)ile"));
    if (console::texts_equal(answer, "d")) {
        run.destination = Destination::Display;
        console::open_output(console, "scrn:");
        return true;
    }
    if (console::texts_equal(answer, "p")) {
        run.destination = Destination::Printer;
        // The port number is not checked here: opening rejects every name
        // but LPT1: to LPT3:.
        const console::Text port = ask(console, "Lpt: (1-3)");
        console::open_output(console, console::concatenate(console::concatenate("LPT", port), ":"));
        return true;
    }
    if (console::texts_equal(answer, "f")) {
        run.destination = Destination::File;
        const console::Text name = ask(console, "Filename.ext");
        if (!console::find_first_file(console.host.files, name).empty() && !overwrite_confirmed(console)) return false;
        console::open_output(console, name);
        return true;
    }
    return false;
}

}  // namespace zolt::calendar
