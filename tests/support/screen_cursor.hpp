#pragma once
// Where the screen model's cursor is, checked as a row and a column.

#include <gtest/gtest.h>

#include "console/console.hpp"

namespace zolt::testing {

struct Cursor {
    int row;
    int column;
};

inline void expect_cursor(const console::Console& console, Cursor expected) {
    EXPECT_EQ(console.screen.row, expected.row);
    EXPECT_EQ(console.screen.column, expected.column);
}

}  // namespace zolt::testing
