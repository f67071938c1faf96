#include "console/line_editor.hpp"

#include <stdexcept>

#include "console/runtime.hpp"

namespace zolt::console {

Text LineEditor::read_line(Runtime&) { throw std::logic_error("not built yet"); }

}  // namespace zolt::console
