// The display's size from the terminal's: any size a terminal can show is
// taken as it is; none, or an absurd one, is unknown (the display is then
// 80 x 25), so the screen model stays small.

#include <gtest/gtest.h>

#include "platform/linux/terminal/terminal_size.hpp"

namespace zolt::platform {
namespace {

TEST(TerminalSize, IsTheReportedSizeWithinWhatATerminalCanShow) {
    struct Case {
        int columns;
        int rows;
        std::optional<Size> size;
    };
    const Case cases[] = {
        {80, 25, Size{80, 25}},         {132, 50, Size{132, 50}},  {1, 2, Size{1, 2}},
        {1000, 1000, Size{1000, 1000}}, {0, 0, std::nullopt},      {80, 1, std::nullopt},
        {0, 25, std::nullopt},          {1001, 50, std::nullopt},  {132, 1001, std::nullopt},
        {65535, 65535, std::nullopt},   {65535, 25, std::nullopt}, {80, 65535, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(usable_size(c.columns, c.rows), c.size) << c.columns << " x " << c.rows;
}

}  // namespace
}  // namespace zolt::platform
