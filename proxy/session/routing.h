// Decides how a session's destination is reached (not at all, directly or through the VPN) and gets it connected.
#pragma once

#include "proxy/session/session.h"

namespace drovel {

// For the front ends, once the destination is set.
void route_session(proxy_session& session);

// Connects through the remotes of the session's match.
void connect_through_remote(proxy_session& session);

// An HTTP upstream wants credentials: starts again on a new connection, through the same remotes.
void reconnect_after_auth(proxy_session& session);

// The server side now leads to the destination itself.
void tunnel_opened(proxy_session& session);

// For a name that a drop entry matched, where there is no port to name.
void log_dropped_name(const proxy_session& session, std::string_view name, const AclHit& hit);

}  // namespace drovel
