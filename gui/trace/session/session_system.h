// The real computer as a session sees it, with a thread that samples the connection's state every two seconds.
#pragma once

#include <mutex>
#include <thread>

#include "common/socket.h"
#include "gui/trace/session/logic/session_world.h"
#include "gui/trace/session/stop_signal.h"

namespace trace {

class session_system final : public system_view {
public:
    // Throws std::system_error when the thread cannot start. Destruction waits for it, so `stop` must be raised first.
    explicit session_system(const stop_signal& stop);

    std::optional<state_sample> await_sample() override;
    std::optional<state_sample> latest_sample() const override;
    std::string attention_focus() const override;

    uplink_facts uplink() const override;
    tunnel_route tunnel() const override { return default_route_via_tunnel(); }
    std::string wifi(uint64_t luid) const override;
    std::vector<common::IpAddress> look_up(const std::string& host) const override;
    std::vector<server_socket> sockets_to(const std::set<std::string>& addresses) const override;
    uint64_t retransmissions() const override;

private:
    void keep_sampling();

    const stop_signal& stop_;
    common::Winsock winsock_;
    mutable std::mutex mutex_;
    std::optional<state_sample> sample_;
    std::jthread sampler_;  // last, so that it is joined before the rest goes
};

}  // namespace trace
