// The program's three faces: the service, the console mode, and the words that administer or test it.
#pragma once

#include <string_view>

#include "helper/service/library/engine_ops.h"

namespace helper {

// An unknown or empty word runs the service.
[[noreturn]] void helper_main(std::wstring_view command_word, const lumrel::engine_ops& engines);

}  // namespace helper
