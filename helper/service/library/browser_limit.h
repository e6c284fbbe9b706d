// Raises the browsers' limit of connections per proxy while a local proxy carries their traffic.
#pragma once

namespace lumrel {

// Records each browser's earlier policy in the registry first, so that it can be restored after a crash.
void set_browser_proxy_connection_limit();

// Puts back what was recorded, and touches nothing else.
void reset_browser_proxy_connection_limit();

}  // namespace lumrel
