#include "console/screen.hpp"

#include <stdexcept>

#include "console/runtime.hpp"

namespace zolt::console {

void start_screen(Runtime&) { throw std::logic_error("not built yet"); }
std::uint8_t screen_cell(const Screen&, int, int) { throw std::logic_error("not built yet"); }
void screen_write(Runtime&, std::string_view) { throw std::logic_error("not built yet"); }
void screen_new_line(Runtime&) { throw std::logic_error("not built yet"); }
void screen_cursor_back(Runtime&) { throw std::logic_error("not built yet"); }
void screen_move_cursor(Runtime&, int, int) { throw std::logic_error("not built yet"); }
void write_console_text(Runtime&, std::string_view) { throw std::logic_error("not built yet"); }
void write_direct(Runtime&, std::string_view) { throw std::logic_error("not built yet"); }
Text poll_key(Runtime&) { throw std::logic_error("not built yet"); }
Text pause_for_key(Runtime&) { throw std::logic_error("not built yet"); }
platform::Key wait_key(Runtime&) { throw std::logic_error("not built yet"); }

}  // namespace zolt::console
