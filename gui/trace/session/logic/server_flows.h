// Watches what the engine's own connections carry to each server address, for the "flows:" note.
#pragma once

#include <tuple>

#include "gui/trace/session/logic/session_state.h"

namespace trace {

class server_flows {
public:
    server_flows(const session_world& world, session_state& state) : world_(world), state_(state) {}

    // One pass, every five seconds.
    void watch();

    // The totals of another connection are not comparable.
    void forget_vpn_totals() { vpn_totals_.reset(); }

    // Empty when the outbound is unknown or names no server.
    std::string outbound_server_host(const std::string& outbound) const;

    // By the last two passes. The first is null when no target has that host; the second is empty unless Xray runs
    // and some address is in use.
    const probe_target* busiest_of_host(const std::string& host) const;
    std::string busiest_server_address() const;

private:
    struct target_flow {
        int connections = 0;
        std::optional<byte_counts> bytes;  // of this pass; nothing when nobody counted them
        uint32_t unacked = 0;
        uint32_t timeouts = 0;
        std::optional<uint32_t> rtt_ms;

        uint64_t received() const { return bytes ? bytes->received : 0; }
        bool is_in_use() const { return connections > 0 || (bytes && bytes->received + bytes->sent > 0); }
        std::string text() const;
    };
    using target_flows = std::map<std::string, target_flow>;  // by label

    struct last_two_passes {
        uint64_t last = 0;
        uint64_t sum = 0;

        void add(uint64_t value) {
            sum = last + value;
            last = value;
        }
    };
    using per_label = std::map<std::string, last_two_passes>;

    void note_tcp_statistics(const state_sample& sample);
    target_flows measure_sockets();
    void apply_engine_counts(const std::vector<OutboundBytes>& rows, target_flows& flows);
    const probe_target* outbound_target(const std::string& outbound) const;
    void remember_congestion(const target_flows& flows);
    std::optional<std::string> measure_vpn(byte_counts totals, std::optional<uint64_t> received_by_targets);
    void remember(const char* column, uint64_t value);

    bool engine_counts_usable() const;
    const per_label& activity() const { return engine_counts_usable() ? received_ : connections_; }
    static uint64_t sum_of(const per_label& figures, const probe_target& target);
    const probe_target* highest(const per_label& figures, const std::optional<std::string>& host) const;

    session_world world_;
    session_state& state_;
    std::optional<tcp_stats_state> noted_tcp_stats_;
    std::map<std::tuple<std::string, uint16_t, uint32_t>, byte_counts> socket_totals_;
    std::map<std::string, OutboundBytes> outbounds_;
    std::optional<byte_counts> vpn_totals_;
    std::optional<uint64_t> retransmissions_;
    per_label received_;
    per_label connections_;
    last_two_passes vpn_received_;
};

}  // namespace trace
