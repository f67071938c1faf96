#include "console/items.hpp"

#include <stdexcept>

namespace zolt::console {

ScannedItem scan_item(ItemKind, std::string_view, std::size_t) { throw std::logic_error("not built yet"); }
Text DataReader::next_text() { throw std::logic_error("not built yet"); }
std::int16_t DataReader::next_integer() { throw std::logic_error("not built yet"); }

}  // namespace zolt::console
