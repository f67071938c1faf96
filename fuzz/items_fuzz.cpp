// The item scanner and number reading fed arbitrary lines: every outcome is a
// value or a raised Overflow / Type mismatch, never a crash.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "console/errors.hpp"
#include "console/items.hpp"
#include "console/numbers.hpp"

using namespace zolt;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    for (auto kind : {console::ItemKind::Integer, console::ItemKind::String}) {
        try {
            const console::ScannedItem item = console::scan_item(kind, line, 0);
            if (item.position > line.size()) __builtin_trap();
        } catch (const console::RunError& e) {
            if (e.code != error::overflow && e.code != error::type_mismatch) __builtin_trap();
        }
    }
    try {
        (void)console::nearest_integer(console::text_to_number(line));
    } catch (const console::RunError& e) {
        if (e.code != error::overflow) __builtin_trap();
    }
    return 0;
}
