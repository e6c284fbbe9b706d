// The Wintun devices that stay in Windows' device list when the program that made them is terminated.
#pragma once

namespace lumrel {

// Removes those that bear one of our adapters' names. None of our engines may be running.
void remove_leftover_tunnel_devices();

}  // namespace lumrel
