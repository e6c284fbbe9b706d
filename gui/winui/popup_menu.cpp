#include "gui/winui/popup_menu.h"

namespace winui {

std::optional<size_t> choose_at_cursor(HWND owner, const std::vector<std::wstring>& items) {
    const Menu menu(CreatePopupMenu());
    if (!menu) return std::nullopt;
    for (size_t index = 0; index < items.size(); ++index) {
        AppendMenuW(menu.get(), MF_STRING, index + 1, items[index].c_str());
    }
    POINT cursor{};
    GetCursorPos(&cursor);
    const size_t chosen =
        TrackPopupMenu(menu.get(), TPM_RETURNCMD | TPM_BOTTOMALIGN, cursor.x, cursor.y, 0, owner, nullptr);
    if (chosen == 0 || chosen > items.size()) return std::nullopt;
    return chosen - 1;
}

std::wstring escape_mnemonics(std::wstring_view text) {
    std::wstring escaped;
    for (const wchar_t c : text) escaped.append(c == L'&' ? 2 : 1, c);
    return escaped;
}

}  // namespace winui
