// The values that settings have until the user changes them.
#pragma once

// Adds every default whose key is absent, with at most one save. Settings without one read as false, 0 or "".
void store_missing_defaults();
