// The display's size from the terminal's: any size a terminal can show is
// taken as it is; none, or an absurd one, is 80 x 25, so the screen model
// stays small.

#include <gtest/gtest.h>

#include "platform/linux/terminal.hpp"

namespace zolt::platform {
namespace {

TEST(DisplaySize, IsTheTerminalsWithinWhatATerminalCanShowElse80By25) {
    struct Case {
        int columns;
        int rows;
        DisplaySize size;
    };
    const Case cases[] = {
        {80, 25, {80, 25}},    {132, 50, {132, 50}},     {1, 2, {1, 2}},        {1000, 1000, {1000, 1000}},
        {0, 0, {80, 25}},      {80, 1, {80, 25}},        {0, 25, {80, 25}},     {1001, 50, {80, 25}},
        {132, 1001, {80, 25}}, {65535, 65535, {80, 25}}, {65535, 25, {80, 25}}, {80, 65535, {80, 25}},
    };
    for (const Case& c : cases) EXPECT_EQ(display_size(c.columns, c.rows), c.size) << c.columns << " x " << c.rows;
}

}  // namespace
}  // namespace zolt::platform
