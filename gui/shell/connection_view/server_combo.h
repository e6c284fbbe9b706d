// The combo box of servers, with its icons and the entries that it shows.
#pragma once

#include "common/handle.h"
#include "gui/shell/connection_view/server_list.h"
#include "gui/winui/control.h"

#include <commctrl.h>

class ServerCombo {
public:
    // Takes charge of a new "ComboBoxEx32", which stays disabled until it has entries.
    void attach(winui::control_ref control, int closed_height);

    winui::control_ref control() const { return control_; }
    bool is_dropped() const { return control_.send(CB_GETDROPPEDSTATE) != 0; }
    void drop_down_if_focused() const;

    // Selects the first entry when `selected` has none.
    void fill(const ServerListItems& items, const std::shared_ptr<Server>& selected);

    // Rewrites the server's entry where it stands, which does not disturb an open list.
    void update(const ServerListItem& item);

    void select(const std::shared_ptr<Server>& server) const;
    std::shared_ptr<Server> selected() const;  // may be null

private:
    void load_icons();
    void replace_items(const ServerListItems& items);
    void write_item(UINT message, size_t position) const;
    size_t position_of(const std::shared_ptr<Server>& server) const;

    winui::control_ref control_;
    common::Owner<HIMAGELIST, ImageList_Destroy> images_;
    ServerListItems shown_;
};
