// The user's wish to connect or disconnect, on its way to the dispatcher. Main thread only; nothing here waits.
#pragma once

class Connection;

void toggle_connection();
void disconnect_current_connection();

// While the kill switch is armed and nothing is connected, this only gives the network back.
void start_selected_connection_in_background();

// These two never disconnect.
void auto_connect_if_enabled();
void reconnect_after_killswitch();

// False, after an error box, when the connection asks for a login that it does not carry. For any thread.
bool check_connection_credentials(const Connection& connection);
