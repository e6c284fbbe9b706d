// The GUI's type for binary data.
#pragma once

#include <cstdint>
#include <vector>

using Bytes = std::vector<uint8_t>;
