// Windows' own text for an error code.
#pragma once

#include <string>

#include "common/win32.h"

namespace common {

// Without the closing line break; empty when Windows has no text. Language 0 is the user's.
std::wstring system_error_text(DWORD code, DWORD language = 0);

}  // namespace common
