#include "gui/shell/connection_view/server_combo.h"

#include <algorithm>

#include "gui/runtime/logger.h"
#include "gui/shell/connection_view/fitted_text.h"
#include "gui/winui/display_scale.h"
#include "gui/winui/pictures.h"

namespace {

constexpr int kIconSize = 16;
constexpr int kSelectionField = -1;

void raise_closed_height(winui::control_ref combo, int pixels) {
    RECT closed;
    const LRESULT item_height = combo.send(CB_GETITEMHEIGHT, kSelectionField);
    if (item_height <= 0 || !GetWindowRect(combo, &closed)) return;
    const LONG height = closed.bottom - closed.top;
    if (height > 0 && height < pixels) combo.send(CB_SETITEMHEIGHT, kSelectionField, item_height + pixels - height);
}

}  // namespace

void ServerCombo::attach(winui::control_ref control, int closed_height) {
    control_ = control;
    load_icons();
    control_.enable(false);
    raise_closed_height(control_, scale_by_dpi(closed_height));
}

void ServerCombo::drop_down_if_focused() const {
    const HWND focus = GetFocus();
    if ((focus == control_ || IsChild(control_, focus)) && !is_dropped()) control_.send(CB_SHOWDROPDOWN, TRUE);
}

void ServerCombo::fill(const ServerListItems& items, const std::shared_ptr<Server>& selected) {
    if (items != shown_) replace_items(items);
    const size_t position = position_of(selected);
    control_.send(CB_SETCURSEL, position < shown_.size() ? position : 0);
    control_.enable(!shown_.empty());
}

void ServerCombo::update(const ServerListItem& item) {
    const size_t position = position_of(item.server);
    if (position == shown_.size()) return;
    shown_[position] = item;
    write_item(CBEM_SETITEMW, position);
}

void ServerCombo::select(const std::shared_ptr<Server>& server) const {
    if (const size_t position = position_of(server); position < shown_.size()) control_.send(CB_SETCURSEL, position);
}

std::shared_ptr<Server> ServerCombo::selected() const {
    const auto position = static_cast<size_t>(control_.send(CB_GETCURSEL));
    return position < shown_.size() ? shown_[position].server : nullptr;
}

// With one missing, the indexes would name the wrong pictures: so all or none.
void ServerCombo::load_icons() {
    const int size = scale_by_dpi(kIconSize);
    images_.reset(ImageList_Create(size, size, ILC_COLOR32 | ILC_MASK, SERVER_ICON_COUNT, 0));
    int added = 0;
    for (int index = 0; index < SERVER_ICON_COUNT; ++index) {
        const winui::Bitmap icon = winui::load_png_resource_bitmap(IDP_FIRST_SERVER_ICON + index, size, size);
        if (!icon) break;
        if (ImageList_Add(images_.get(), icon.get(), nullptr) >= 0) ++added;
    }
    if (added == SERVER_ICON_COUNT) {
        control_.send(CBEM_SETIMAGELIST, 0, images_.get());
    } else {
        Logger::print(L"Server list icons failed to load (%d of %d); continuing without icons", added,
                      SERVER_ICON_COUNT);
        images_.reset();
    }
}

void ServerCombo::replace_items(const ServerListItems& items) {
    shown_ = items;
    control_.send(CB_RESETCONTENT);
    const TextMeasure measure(control_);
    int widest = 0;
    for (size_t position = 0; position < shown_.size(); ++position) {
        write_item(CBEM_INSERTITEMW, position);
        widest = std::max(widest, measure(shown_[position].title));
    }
    // The icon, its margins and the scroll bar take room from the titles too.
    control_.send(CB_SETDROPPEDWIDTH, widest + 2 * scale_by_dpi(kIconSize) + GetSystemMetrics(SM_CXVSCROLL));
}

void ServerCombo::write_item(UINT message, size_t position) const {
    const ServerListItem& item = shown_[position];
    const COMBOBOXEXITEMW record{.mask = CBEIF_TEXT | (images_ ? CBEIF_IMAGE | CBEIF_SELECTEDIMAGE : 0U),
                                 .iItem = static_cast<INT_PTR>(position),
                                 .pszText = const_cast<wchar_t*>(item.title.c_str()),
                                 .iImage = item.icon,
                                 .iSelectedImage = item.icon};
    control_.send(message, 0, &record);
}

size_t ServerCombo::position_of(const std::shared_ptr<Server>& server) const {
    return std::ranges::find(shown_, server, &ServerListItem::server) - shown_.begin();
}
