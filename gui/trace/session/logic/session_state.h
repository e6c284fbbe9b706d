// The picture that the parts of a session share. Only the session's run thread touches it.
#pragma once

#include "gui/trace/probes/diagnosis/probe_history.h"
#include "gui/trace/session/logic/server_targets.h"

namespace trace {

// A program's connection through the VPN, as the recorder first described it.
struct connection_identity {
    std::string text;
    std::string program;  // the full path
    std::string protocol;
    endpoint remote;
    std::string destination;  // as Xray's log writes it
};

// It stays named after it has ended, until another takes its place.
struct watched_connection {
    std::string key;  // empty when none is watched
    connection_identity identity;
    bool ping_answered = false;
    bool udp_note_written = false;

    explicit operator bool() const { return !key.empty(); }
};

struct session_state {
    const bool simple_probing = false;
    connection_snapshot connection;
    uplink_facts uplink;
    tunnel_route tunnel;
    probe_targets servers;
    size_t followed_server = 0;  // the one that simple probing probes at the full rate
    bool tun_probe_started = false;
    watched_connection watched;
    probe_history history;
    int wifi_signal = 0;  // dBm; 0 when unknown
};

}  // namespace trace
