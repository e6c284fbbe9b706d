// The whole helper in the foreground, for development.
#pragma once

namespace helper {

// Serves until a key is pressed. False when it could not start or did not stop in time.
bool run_helperapp();

}  // namespace helper
