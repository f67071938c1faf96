#include "console/output_channel.hpp"

#include <stdexcept>

#include "console/runtime.hpp"

namespace zolt::console {

void open_output(Runtime&, std::string_view) { throw std::logic_error("not built yet"); }
void write_text(Runtime&, std::string_view) { throw std::logic_error("not built yet"); }
void write_line(Runtime&, std::string_view) { throw std::logic_error("not built yet"); }
void close_all_channels(Runtime&) {}

}  // namespace zolt::console
