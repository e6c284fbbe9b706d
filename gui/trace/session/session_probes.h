// A session's real probes, each kind on threads of its own. Destruction stops them all.
#pragma once

#include "gui/trace/probes/http_probes.h"
#include "gui/trace/probes/ping_engine.h"
#include "gui/trace/probes/probe_tasks.h"
#include "gui/trace/session/logic/session_world.h"

namespace trace {

class session_probes final : public probe_control {
public:
    void start_ping(const std::string& name, const ping_order& order) override;
    void stop_ping(const std::string& name) override { pings_.remove_target(name); }
    std::optional<probe_stats> ping_stats(const std::string& name) const override { return pings_.stats(name); }
    std::string ping_address(const std::string& name) const override { return pings_.address_of(name); }

    void start_tunnel_probe(const std::string& proxy) override;
    void stop_tunnel_probe() override { tunnel_.stop(); }
    std::optional<probe_stats> tunnel_stats() const override { return tunnel_.stats(); }

    void start_http_probe(const std::string& name, const std::string& proxy) override;
    void start_connect_probe(const std::string& name, const connect_order& order) override;
    void start_socks_probe(const std::string& name, const endpoint& proxy, const endpoint& target) override;
    std::optional<std::string> take_result(const std::string& name) override { return tasks_.take_result(name); }

private:
    ping_engine pings_;
    probe_tasks tasks_;
    http_probe_loop tunnel_;
};

}  // namespace trace
