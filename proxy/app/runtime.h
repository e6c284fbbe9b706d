// One run of drovel: what comes up in which order, the event loop, and the way down again.
#pragma once

#include <string>

namespace drovel {

// True when the event loop was entered and has ended.
bool run_with_config_text(std::string text);
bool run_with_config_stdin();

}  // namespace drovel
