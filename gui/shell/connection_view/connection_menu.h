// The connection button and its menu, both marked with a sign while the configuration is old. Main thread only.
#pragma once

#include <optional>

#include "gui/shell/connection_view/connection_list.h"

// `selected` may be null.
void update_connection_button(const ConnectionListItem* selected, bool has_items);

// Opens the menu under the button and returns the position of the chosen item.
std::optional<size_t> track_connection_menu(const ConnectionListItems& items);
