#include "console/program_end.hpp"

#include <stdexcept>

#include "console/runtime.hpp"

namespace zolt::console {

void report_error(Runtime&, const RunError&) { throw std::logic_error("not built yet"); }
void report_break(Runtime&) { throw std::logic_error("not built yet"); }
void end_program(Runtime&) { throw std::logic_error("not built yet"); }

}  // namespace zolt::console
