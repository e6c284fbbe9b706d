// Decides what a finished round of echoes means, and writes the path lines, hop tables and alerts that follow.
#pragma once

#include <optional>
#include <vector>

#include "gui/trace/probes/path/path_trace_host.h"
#include "gui/trace/probes/path/path_window.h"

namespace trace {

class round_evaluator {
public:
    round_evaluator(path_trace_host& host, std::vector<path_target>& targets) : host_(host), targets_(targets) {}

    void evaluate_round(const path_round& round);

    // Forgets counts and streaks, but not what has been learnt about the routes.
    void reset_statistics(double now);
    void forget_primary() { current_primary_ = kNoTarget; }
    void forget_target(int index) { statistics_.forget_target(index); }

    void announce_primary(int index, const std::string& reason);
    int current_primary() const { return current_primary_; }
    bool in_outage() const { return silence_.outage; }

private:
    // How one address fared in the round.
    struct outcome {
        int index = 0;
        path_target* target = nullptr;
        std::optional<double> rtt_ms;  // when the address itself answered
        int sent = 0;                  // probes that should have reached it
        int lost = 0;
    };

    struct server_silence {
        int silent_rounds = 0;
        int answering_rounds = 0;
        double silent_since = 0;
        bool outage = false;
        double outage_since = 0;
    };

    void change_primary(const path_round& round);
    outcome learn_from(const path_round& round, int index);
    void count_answers();
    void count_silent_addresses(const path_round& round);
    void note_answer(path_target& target, const path_round& round);
    void note_silence(path_target& target, const path_round& round);
    void count_primary_hops(const path_round& round);
    void report_routes(const path_round& round);
    void watch_for_outage(const path_round& round);
    void advance_windows(const path_round& round);

    bool anybody_answered() const;
    bool anybody_expected() const;
    bool others_still_answer(const path_round& round) const;
    void count_pending_loss(path_target& target);
    void close_window(double now);
    void write_hop_table(const path_window& window, const std::string& title);

    path_trace_host& host_;
    std::vector<path_target>& targets_;
    std::vector<outcome> considered_;  // of the round in hand: the addresses that it covers and that ever answered

    path_statistics statistics_;
    int rounds_in_window_ = 0;
    server_silence silence_;

    int current_primary_ = kNoTarget;
    int primary_since_round_ = 0;
    bool route_report_done_ = false;
};

}  // namespace trace
