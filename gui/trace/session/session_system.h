// The real computer as a session sees it, with a thread that samples the connection's state every two seconds, and
// threads that read the socket table, the uplink, the routes and the Wi-Fi link for the loop.
#pragma once

#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "common/socket.h"
#include "gui/trace/session/logic/session_world.h"
#include "gui/trace/session/stop_signal.h"
#include "gui/trace/session/timely_reading.h"

namespace trace {

class session_system final : public system_view {
public:
    // Throws std::system_error when the thread cannot start. Destruction waits for it, so `stop` must be raised first.
    explicit session_system(const stop_signal& stop);

    std::optional<state_sample> await_sample() override;
    std::optional<state_sample> latest_sample() const override;
    std::string attention_focus() const override;

    uplink_facts uplink() const override;
    tunnel_route tunnel() const override { return tunnel_.get(); }
    std::string wifi(uint64_t luid) const override;
    std::vector<common::IpAddress> look_up(const std::string& host) const override;
    std::vector<server_socket> sockets_to(const std::set<std::string>& addresses) const override;
    std::optional<uint64_t> retransmissions() const override;

private:
    // The engine's connections to the server addresses last asked for, and the retransmissions of all TCP.
    struct server_reading {
        std::vector<server_socket> sockets;
        std::optional<uint64_t> retransmissions;  // none before the first reading
    };

    struct wifi_reading {
        uint64_t luid = 0;
        std::string text;
    };

    void keep_sampling();
    server_reading read_servers() const;
    wifi_reading read_wifi() const;

    const stop_signal& stop_;
    common::Winsock winsock_;
    mutable std::mutex mutex_;  // guards the next three
    std::optional<state_sample> sample_;
    mutable std::set<std::string> server_addresses_;
    mutable uint64_t wifi_luid_ = 0;
    // Taken by sockets_to for the retransmissions that the same pass asks for next.
    mutable std::optional<uint64_t> pending_retransmissions_;

    mutable timely_reading<server_reading> servers_;
    mutable timely_reading<uplink_facts> uplink_;
    mutable timely_reading<tunnel_route> tunnel_;
    mutable timely_reading<wifi_reading> wifi_;
    std::jthread sampler_;  // last, so that it is joined before the rest goes
};

}  // namespace trace
