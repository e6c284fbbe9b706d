// Which Windows this is.
#pragma once

#include "common/win32.h"

#include <versionhelpers.h>

namespace common {

// Needs a manifest that names Windows 10: without one, Windows answers as version 8.
inline bool is_windows10_or_newer() {
    return IsWindowsVersionOrGreater(10, 0, 0);
}

}  // namespace common
