// One run of a connection: its start through the helper service, the watch over it, and its teardown.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gui/settings/model/connection_control.h"

// Reach it through connection->controller<ConnectionController>(). Any thread may call anything.
class ConnectionController final : public ConnectionRunner, public std::enable_shared_from_this<ConnectionController> {
public:
    // The time since the connection came up; 0 unless it is connected.
    uint64_t connected_duration_ms() const;

    // Each of these is empty until it is known.
    std::string config_name() const;
    std::wstring engine_log_path() const;
    std::wstring tun2proxy_log_path() const;  // empty unless in TUN mode
    std::vector<ListeningAddress> listening_addresses() const override;
    bool socks_listener(std::string& host, uint16_t& port) const;

    // Asks the helper, and so blocks: "host:port" items separated by commas.
    std::wstring fetch_remotes() const;

    bool uses_tun_mode() const;
    bool wants_kill_switch() const;

    // Whether the engine was told to log in the detail that the connectivity trace needs.
    bool drovel_logs_connections() const;
    bool xray_debug_for_trace() const;
};
