// A world for a session's logic: probes that answer as a test says, a computer that shows what it is told, and a
// trace file that is a list of lines.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/text.h"
#include "gui/trace/session/logic/session_world.h"
#include "tests/unit/gui/trace/line_checks.h"

namespace trace::test {

using ::test::has_line_with;
using ::test::Lines;
using ::test::lines_with;

inline constexpr double kSessionStart = 1'700'000'010;  // ten seconds into a minute

class fake_writer : public trace_writer {
public:
    double seconds = kSessionStart;  // the wall clock
    Lines lines;

    double now() const override { return seconds; }
    std::string clock() const override { return "12:00:00.000"; }
    void write(const std::string& text) override {
        for (std::string_view line : common::split(text, '\n')) {
            if (!line.empty()) lines.emplace_back(line);
        }
    }

    Lines take() { return std::exchange(lines, {}); }
};

class fake_probes : public probe_control {
public:
    std::map<std::string, ping_order> pings;
    std::vector<std::string> ping_starts;  // in order, restarts included
    std::map<std::string, probe_stats> stats;
    std::optional<std::string> tunnel_proxy;  // while the tunnel probe runs
    std::optional<probe_stats> tunnel;
    std::vector<std::string> one_shots;  // the names of the one-shot probes started
    std::map<std::string, connect_order> connects;
    std::map<std::string, std::string> results;  // taken at the next result line

    void start_ping(const std::string& name, const ping_order& order) override {
        pings[name] = order;
        ping_starts.push_back(name);
        stats.erase(name);
    }
    void stop_ping(const std::string& name) override { pings.erase(name); }
    std::optional<probe_stats> ping_stats(const std::string& name) const override {
        const auto found = stats.find(name);
        return found == stats.end() ? std::nullopt : std::optional(found->second);
    }
    std::string ping_address(const std::string& name) const override {
        const auto found = pings.find(name);
        return found == pings.end() ? "" : found->second.target.text();
    }

    void start_tunnel_probe(const std::string& proxy) override { tunnel_proxy = proxy; }
    void stop_tunnel_probe() override { tunnel_proxy.reset(); }
    std::optional<probe_stats> tunnel_stats() const override {
        return tunnel_proxy ? tunnel.value_or(probe_stats{}) : std::optional<probe_stats>{};
    }

    void start_http_probe(const std::string& name, const std::string&) override { one_shots.push_back(name); }
    void start_connect_probe(const std::string& name, const connect_order& order) override {
        one_shots.push_back(name);
        connects[name] = order;
    }
    void start_socks_probe(const std::string& name, const endpoint&, const endpoint&) override {
        one_shots.push_back(name);
    }
    std::optional<std::string> take_result(const std::string& name) override {
        const auto found = results.find(name);
        if (found == results.end()) return std::nullopt;
        std::string result = found->second;
        results.erase(found);
        return result;
    }

    // A ping stream's tally after one more echo: a time in ms, or nothing for a loss.
    void echo(const std::string& name, std::optional<double> ms, double at) {
        probe_stats& tally = stats[name];
        ms ? tally.count_reply(*ms) : tally.count_loss();
        tally.updated_at = at;
    }
};

class fake_system : public system_view {
public:
    std::optional<state_sample> sample;
    std::string focus;
    uplink_facts uplink_now{.name = "Wi-Fi", .ipv4 = "192.168.1.20", .gateway = "192.168.1.1", .luid = 7};
    tunnel_route tunnel_now;
    std::string wifi_text;
    std::map<std::string, std::vector<common::IpAddress>> names;
    std::vector<server_socket> sockets;
    std::optional<uint64_t> segments = 0;

    std::optional<state_sample> await_sample() override { return sample; }
    std::optional<state_sample> latest_sample() const override { return sample; }
    std::string attention_focus() const override { return focus; }
    uplink_facts uplink() const override { return uplink_now; }
    tunnel_route tunnel() const override { return tunnel_now; }
    std::string wifi(uint64_t) const override { return wifi_text; }
    std::vector<common::IpAddress> look_up(const std::string& host) const override {
        const auto found = names.find(host);
        return found == names.end() ? std::vector<common::IpAddress>{} : found->second;
    }
    std::vector<server_socket> sockets_to(const std::set<std::string>& addresses) const override {
        std::vector<server_socket> found;
        for (const server_socket& socket : sockets) {
            if (addresses.contains(socket.address)) found.push_back(socket);
        }
        return found;
    }
    std::optional<uint64_t> retransmissions() const override { return segments; }
};

class fake_followers : public follower_control {
public:
    watched_servers watched;
    recorder_lines recorder;  // taken by the next pass
    std::optional<recorder_config> recording;
    std::map<std::string, std::string> xray_outbounds;  // by destination

    void set_path_targets(const path_settings&) override {}
    void set_path_watched(const watched_servers& servers) override { watched = servers; }
    std::vector<std::string> path_lines() const override { return {}; }
    std::map<int, std::string> hop_addresses() const override { return {}; }
    void record(const recorder_config& config) override { recording = config; }
    recorder_lines take_recorder_lines() override { return std::exchange(recorder, {}); }
    void follow_xray_log(const std::wstring&, bool) override {}
    void poll_xray_log() override {}
    std::vector<std::string> xray_lines_about(const std::string&) const override { return {}; }
    std::vector<std::string> all_xray_lines_about(const std::string&) const override { return {}; }
    std::string xray_outbound_of(const std::string& destination) const override {
        const auto found = xray_outbounds.find(destination);
        return found == xray_outbounds.end() ? "" : found->second;
    }
};

struct fake_world {
    fake_writer out;
    fake_probes probes;
    fake_system system;
    fake_followers followers;

    session_world world() { return {out, probes, system, followers}; }
};

inline common::IpAddress ip(std::string_view text) {
    return common::IpAddress::parse(text).value();
}

// A connected VPN connection of that type to these servers.
inline connection_snapshot connected(const std::string& type, const std::string& endpoints) {
    connection_snapshot connection{.state = "connected", .name = "Amsterdam", .type = type, .endpoints = endpoints};
    if (type != "openvpn") {
        connection.proxy = "socks5h://127.0.0.1:16005";
        connection.listener = {"127.0.0.1", 16005};
    }
    if (type == "openvpn") connection.outbounds = "openvpn udp";
    return connection;
}

}  // namespace trace::test
