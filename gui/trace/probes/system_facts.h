// The texts about this computer in a trace's header.
#pragma once

#include <string>

namespace trace {

// For example "Windows 10.0.22631.4460 (23H2)".
std::string windows_version_text();

// Maker and product, or "unknown model".
std::string machine_model();

}  // namespace trace
