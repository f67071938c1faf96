#include "calendar/month_page.hpp"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdlib>

#include "console/console.hpp"
#include "console/console_input.hpp"
#include "console/errors.hpp"
#include "console/numbers.hpp"
#include "console/output_channel.hpp"

namespace zolt::calendar {
namespace {

constexpr std::string_view day_header = "Sunday     Monday   Tuesday   Wednesday Thursday  Friday    Saturday";
// A cell is a colon and 9 characters; a cell line is 7 cells and the closing
// colon, and the rule is as wide.
constexpr std::string_view empty_cell_line = ":         :         :         :         :         :         :         :";
constexpr std::string_view rule_line = "-----------------------------------------------------------------------";
constexpr int cell_width = 10;  // with its colon
constexpr std::string_view today_marker = "(*)";
constexpr std::size_t day_gap = 3;  // blanks between the day number and the marker
constexpr char form_feed = 12;

static_assert(empty_cell_line.size() == page_line_width && rule_line.size() == page_line_width);

// A number as a number text shows it: its sign position, then its digits.
char* put_number(char* out, int value) {
    *out++ = value < 0 ? '-' : ' ';
    return std::to_chars(out, out + 10, static_cast<unsigned>(std::abs(value))).ptr;
}

// Every day's cell, those of days 1 to 42 (a page's positions at most) one
// after another: the colon, a blank, the day's digits, blanks to the cell's
// width. A week's days are one run of it.
constexpr int most_days = 42;
constexpr auto day_cells = [] {
    std::array<char, std::size_t{most_days} * cell_width> cells{};
    for (int day = 1; day <= most_days; ++day) {
        char* const cell = cells.data() + std::ptrdiff_t{day - 1} * cell_width;
        std::fill_n(cell, cell_width, ' ');
        cell[0] = ':';
        char* digit = cell + 2;
        if (day >= 10) *digit++ = static_cast<char>('0' + day / 10);
        *digit = static_cast<char>('0' + day % 10);
    }
    return cells;
}();

// Where the today marker goes in a day's cell: after its digits and the gap.
std::ptrdiff_t marker_offset(int day) { return 2 + (day >= 10 ? 2 : 1) + std::ptrdiff_t{day_gap}; }

// The page's lines go one after another into its buffer. What it counts is
// kept here, in the writer, and handed to the page at the end: the page's
// own fields would be read again after every byte put.
struct PageWriter {
    MonthPage& page;
    char* const start = page.text.data();
    char* end = start;
    std::size_t line_count = 0;
    // The line end, padded to its largest size, two bytes: the buffer has
    // room for that after every line, so it is put as a fixed copy and
    // counted by its size.
    static_assert(max_line_end_size == 2);
    std::size_t line_end_size;
    char line_end_first;
    char line_end_second;

    PageWriter(MonthPage& to_fill, std::string_view line_end)
        : page(to_fill),
          line_end_size(line_end.size()),
          line_end_first(line_end.empty() ? '\0' : line_end[0]),
          line_end_second(line_end.size() < 2 ? '\0' : line_end[1]) {}

    void put(std::string_view line) { end = std::copy(line.begin(), line.end(), end); }
    void end_line() {
        end[0] = line_end_first;
        end[1] = line_end_second;
        end += line_end_size;
        page.line_start[++line_count] = static_cast<std::uint16_t>(end - start);
    }
    void line(std::string_view text) {
        put(text);
        end_line();
    }
    void finish() {
        page.line_count = line_count;
        page.line_end_size = line_end_size;
    }
};

}  // namespace

MonthPage lay_out_month(const PageValues& values, std::string_view line_end) {
    if (line_end.size() > max_line_end_size) console::raise_error(error::illegal_function_call);
    MonthPage page;
    PageWriter out(page, line_end);

    // Title, centred with the indent rounded halves to even.
    char title[page_line_width];
    char* title_end = std::copy(values.month_name.begin(), values.month_name.end(), title);
    title_end = put_number(title_end, values.year);
    const auto title_length = static_cast<int>(title_end - title);
    const int indent = console::nearest_integer(static_cast<float>(80 - title_length) / 2 - 5);
    if (indent < 0) console::raise_error(error::illegal_function_call);  // a run of blanks can't be negative
    out.line("");
    out.end = std::fill_n(out.end, indent, ' ');
    out.line({title, static_cast<std::size_t>(title_length)});
    out.line("");
    out.line(day_header);

    // Grid: one block per week until the last day's position is reached. Only
    // the first line of a block holds day numbers: those of the week's
    // positions (1 to 7 in the first week, 8 to 14 in the second...) from the
    // first day's to the last day's.
    const int lines_per_week = values.on_display ? 2 : 4;
    const int last_position = values.first_column - 1 + values.days;
    for (int week_end = 7; week_end <= 6 * 7; week_end += 7) {
        out.line(rule_line);
        char* const cells = out.end;
        out.put(empty_cell_line);
        const int week_start = week_end - 7;  // the position before the week's first
        const int first = std::max(week_start + 1, values.first_column);
        const int last = std::min(week_end, last_position);
        const int first_day = first - values.first_column + 1;
        const int count = std::min(last - first + 1, most_days - first_day + 1);
        if (count > 0) {
            char* const first_cell = cells + std::ptrdiff_t{first - week_start - 1} * cell_width;
            std::copy_n(day_cells.begin() + std::ptrdiff_t{first_day - 1} * cell_width, count * cell_width, first_cell);
            if (const int marked = values.marked_day - first_day; marked >= 0 && marked < count)
                std::copy(today_marker.begin(), today_marker.end(),
                          first_cell + std::ptrdiff_t{marked} * cell_width + marker_offset(values.marked_day));
            page.last_column = first - week_start + count - 1;
        }
        out.end_line();
        for (int r = 2; r <= lines_per_week; ++r) out.line(empty_cell_line);
        if (week_end >= last_position) break;
    }
    out.line(rule_line);
    out.finish();

    // The next month starts in the column after this month's last day.
    page.next_first_column = page.last_column == 7 ? 1 : page.last_column + 1;
    return page;
}

void render_month(console::Console& console, CalendarRun& run, const MonthTable& months, int month) {
    const bool on_display = run.destination == Destination::Display;
    const PageValues values{
        .month_name = months.name[static_cast<std::size_t>(month)],
        .year = run.year,
        .days = months.length[static_cast<std::size_t>(month)],
        .first_column = run.first_column,
        .on_display = on_display,
        // Today is known only for the display; the year tables leave it 0 otherwise.
        .marked_day = month == run.today_month ? run.today_day : 0,
    };
    // The whole page in one write, its line ends those of the channel.
    const MonthPage page = lay_out_month(values, console::line_end_text(console.channel));
    console::write_text(console, page.lines());
    if (on_display) {
        console::write_text(console, "More:");
        console::pause_for_key(console);
    }
    console::write_text(console, std::string_view(&form_feed, 1));
    run.last_column = page.last_column;
    run.first_column = page.next_first_column;
}

}  // namespace zolt::calendar
