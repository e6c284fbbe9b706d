// The network profiles that Windows keeps for every adapter it has ever seen.
#pragma once

#include <string_view>

namespace tunshim {

// Deletes one profile with exactly this description; false when there is none that can be deleted.
bool remove_network_profile(std::wstring_view description);

}  // namespace tunshim
