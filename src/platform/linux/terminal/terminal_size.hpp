#pragma once
// The terminal's size, and the sizes the display takes.

#include <optional>

namespace zolt::platform {

struct Size {
    int columns;
    int rows;
    friend bool operator==(const Size&, const Size&) = default;
};

// The terminal's size, nullopt when it is not known, too small to hold a
// window row above the last row, or larger than a terminal can show (more
// than 1000 columns or rows), which would make a huge screen model.
std::optional<Size> terminal_size(int fd);
// The same rule for a reported size.
std::optional<Size> usable_size(int columns, int rows);

}  // namespace zolt::platform
