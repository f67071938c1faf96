#include "console/file_names.hpp"

#include <stdexcept>

#include "console/runtime.hpp"

namespace zolt::console {

Text normalize_file_name(Runtime&, std::string_view) { throw std::logic_error("not built yet"); }
Text find_first_file(Runtime&, std::string_view) { throw std::logic_error("not built yet"); }

}  // namespace zolt::console
