#pragma once
// Helpers for the calendar tests: whole runs of the program on the scripted
// host, pages split out of a file, and the display as it stood at each
// "More:" pause.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "calendar/calendar_run.hpp"
#include "platform/host.hpp"
#include "support/scripted_host.hpp"

namespace zolt::testing {

// Splits on '\n', or on the separator given.
std::vector<std::string> split(std::string_view text, std::string_view separator = "\n");

// The whole program on the host; its exit status.
int run_program(platform::Host& host);

// A display's 25 rows, trailing blanks removed.
using Rows = std::vector<std::string>;
Rows trimmed_rows(const ScriptedDisplay& display);

// A scripted host that photographs the display whenever the program waits
// for a key while "More:" is on it: one photograph per month page.
struct CameraHost {
    CameraHost();
    CameraHost(const CameraHost&) = delete;
    CameraHost& operator=(const CameraHost&) = delete;

    ScriptedHost scripted;
    platform::Host& host = scripted.host;
    std::vector<Rows> pages;
};

// The calendar of a year as written by the page steps alone (tables, the
// first form feed, twelve pages) to the file YEAR.TXT of the scripted host's
// current directory; the destination is File.
std::string year_in_file(ScriptedHost& scripted, std::int16_t year);

// The same on the display, one key typed per pause: the twelve pages as shown.
std::vector<Rows> year_on_display(CameraHost& camera, std::int16_t year);

}  // namespace zolt::testing
