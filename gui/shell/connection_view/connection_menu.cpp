#include "gui/shell/connection_view/connection_menu.h"

#include "gui/shell/accounts/account_queries.h"
#include "gui/shell/connection_view/connection_display.h"
#include "gui/shell/connection_view/fitted_text.h"
#include "gui/shell/main_window/main_command.h"
#include "gui/winui/popup_menu.h"
#include "gui/winui/window.h"

namespace {

std::shared_ptr<winui::Bitmap> age_sign(const ConnectionDisplay& display) {
    if (configuration_is_stale()) return display.error_bitmap;
    return configuration_is_current() ? nullptr : display.warning_bitmap;
}

winui::Menu build_connection_menu(const ConnectionListItems& items, HBITMAP sign) {
    winui::Menu menu(CreatePopupMenu());
    const MENUITEMINFOW picture{.cbSize = sizeof picture, .fMask = MIIM_BITMAP, .hbmpItem = sign};
    UINT command = kFirstConnectionItemCommand;
    for (const ConnectionListItem& item : items) {
        AppendMenuW(menu.get(), item.is_selectable() ? MF_STRING : MF_GRAYED, command,
                    winui::escape_mnemonics(item.menu_text()).c_str());
        if (sign) SetMenuItemInfoW(menu.get(), command, FALSE, &picture);
        ++command;
    }
    return menu;
}

}  // namespace

void update_connection_button(const ConnectionListItem* selected, bool has_items) {
    const ConnectionDisplay* display = ConnectionDisplay::current();
    if (!display) return;
    const auto sign = age_sign(*display);
    display->connection_button.send(BM_SETIMAGE, IMAGE_BITMAP, sign ? sign->get() : nullptr);
    set_fitted_button_text(display->connection_button, selected ? selected->menu_text() : L"");
    display->connection_button.enable(has_items);
}

std::optional<size_t> track_connection_menu(const ConnectionListItems& items) {
    const ConnectionDisplay* display = ConnectionDisplay::current();
    RECT button;
    if (!display || !GetWindowRect(display->connection_button, &button)) return std::nullopt;
    const auto sign = age_sign(*display);
    const winui::Menu menu = build_connection_menu(items, sign ? sign->get() : nullptr);
    const UINT command =
        TrackPopupMenu(menu.get(), TPM_RETURNCMD, button.left, button.bottom, 0, winui::main_window(), nullptr);
    if (command < kFirstConnectionItemCommand) return std::nullopt;
    return command - kFirstConnectionItemCommand;
}
