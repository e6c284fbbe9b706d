// Repairs the helper service by running the helper program elevated with the word "reinstall".
#pragma once

#include "gui/api/error.h"

// The codes of an installation's Error.
inline constexpr int kHelperInstallationFailed = 2;
inline constexpr int kHelperInstallationCancelled = 5;  // the user refused the elevation prompt

// Tries twice, unless the user refuses. Blocks while the prompt is open and for up to three minutes each time.
// On failure `error` is that of the last attempt.
bool install_helper(ErrorPtr& error);
