// The explanation of the trace's lines that every trace begins with.
#pragma once

#include <string>

namespace trace {

std::string legend_text(bool simple_probing);

}  // namespace trace
