// The path tracer's logic: every second a round of echoes with rising TTLs, each evaluated when its time is up.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "gui/trace/probes/echo_reply.h"
#include "gui/trace/probes/path/primary_choice.h"
#include "gui/trace/probes/path/round_evaluator.h"

namespace trace {

// One thread makes all calls.
class path_trace_worker {
public:
    path_trace_worker(path_trace_host& host, bool simple_probing);

    // Does what is due; returns the seconds until the next step.
    double step();

    void on_echo_reply(const path_echo& echo, const echo_reply& reply);

private:
    // One ordinary ping to each new target, whose reply hints at the path's length.
    struct direct_pings {
        double started_at = 0;
        int next = 0;
    };

    // Which addresses are traced (target_selection.cpp).
    bool reconfigure();
    void resolve_endpoints(const std::string& endpoints);
    void announce_targets(const std::string& interface_name);
    path_target new_target(const common::IpAddress& address);
    int find_target(const std::string& text) const;
    int add_watched_target(const std::string& text);
    void forget_target(int index);
    void choose_primary(double now);

    // When and how they are probed.
    void start_round(double now);
    round_mode choose_mode(double now);
    int choose_first_ttl(int index, const path_round& round);
    void send_due(double now, bool force);
    void send_echo(std::optional<int> round_number, int index, int ttl);
    void report_direct_pings(double now);
    void evaluate_due_rounds(double now);
    std::optional<double> next_direct_ping_time() const;
    std::optional<double> next_probe_time() const;
    void reset_statistics(double now);

    path_trace_host& host_;
    const bool simple_probing_;
    const double started_at_;
    double next_tick_;

    int seen_generation_ = 0;
    std::optional<common::IpAddress> source4_;
    std::optional<common::IpAddress> source6_;
    std::vector<path_target> targets_;
    int last_serial_ = 0;
    int watched_target_ = kNoTarget;  // the one that was added for the watched connection
    primary_choice primary_;
    std::string primary_reason_;

    std::optional<direct_pings> direct_;
    std::deque<path_round> rounds_;  // those not yet evaluated, oldest first; only the last may still be sending
    int next_round_ = 0;
    double last_reply_time_ = 0;
    std::optional<double> last_all_round_time_;
    round_evaluator evaluator_{host_, targets_};
};

}  // namespace trace
