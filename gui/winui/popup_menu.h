// Menus that pop up.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/handle.h"

namespace winui {

using Menu = common::Owner<HMENU, DestroyMenu>;

// Shows the items above the cursor and returns the index of the chosen one.
std::optional<size_t> choose_at_cursor(HWND owner, const std::vector<std::wstring>& items);

// For a name from outside in a menu, a button or a label, where a lone "&" would vanish as a mnemonic.
std::wstring escape_mnemonics(std::wstring_view text);

}  // namespace winui
