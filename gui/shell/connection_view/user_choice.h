// Carries out the user's choice of another server or connection, asking first when one is running. Main thread only.
#pragma once

#include <cstddef>

// A notification code of the server combo box.
void handle_server_list_event(unsigned code);

void pop_up_connection_menu();
void connection_menu_item_chosen(size_t position);
