// Moves bytes between a session's client and its server: flow control, half-closes and time-outs.
#pragma once

#include "proxy/session/session.h"

namespace drovel {

// The event handlers of the two sides, at every stage of a session.
void client_event_cb(proxy_session& session, StreamEvent event);
void server_event_cb(proxy_session& session, StreamEvent event);

// The client's request is read: what else it sends waits until relaying starts.
void disable_client_data_flow(proxy_session& session);

// Relays from now on, beginning with what the two sides have sent so far. `first` goes to the server in one write
// with what the client has sent: a request's head and body that come together leave together.
void start_relaying(proxy_session& session, std::string_view first = {});

// Counted and flow-controlled writes. A Shadowsocks server is told the destination with the first. With
// `more_follows`, bytes for the client may wait for the next write, at the latest until the server rests.
void send_to_server(proxy_session& session, std::string_view bytes);
void send_to_client(proxy_session& session, std::string_view bytes, bool more_follows = false);

}  // namespace drovel
