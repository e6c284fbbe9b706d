// Chooses the local address on which a connection shares its proxy with other devices.
#pragma once

#include <string>

// True when the proxy is not shared, or when there is an IPv4 address, or the very address saved, to share it on.
bool is_proxy_share_address_usable();

// Stores the choice that the preferences hold pending, if there is one.
void commit_pending_proxy_share();

// Empty when the proxy is not shared, or cannot be.
std::string choose_proxy_share_address();
