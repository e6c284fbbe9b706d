// A trace as the analysis sees it, read back from its text. Times are seconds of the day.
#pragma once

#include <deque>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "gui/trace/text/figures.h"
#include "gui/trace/text/flow_route.h"
#include "gui/trace/text/time_of_day.h"
#include "gui/trace/text/wifi_signal.h"

namespace trace {

// The newest format that this version knows.
inline constexpr int kTraceFormat = 3;

// One probe's result in one second.
struct probe_value {
    enum class kind { none, answered, lost, refused };

    kind outcome = kind::none;
    double ms = 0;

    bool answered() const { return outcome == kind::answered; }
    bool lost() const { return outcome == kind::lost; }
    bool refused() const { return outcome == kind::refused; }
    bool measured() const { return answered() || lost(); }
};

// One result line.
struct probe_sample {
    int time = 0;
    bool vpn_connected = false;
    bool counted = false;    // not close to a change of the VPN's state, nor to a gap
    bool after_gap = false;  // close to a time without results
    probe_value gw, srv, cn, intl, tun, conn;
    std::vector<probe_value> servers;
};

struct probe_tally {
    int echoes = 0;
    int lost = 0;

    void add(bool was_lost) {
        ++echoes;
        lost += was_lost;
    }
    void add_if_measured(const probe_value& value) {
        if (value.measured()) add(value.lost());
    }
    int answered() const { return echoes - lost; }
    bool lost_at_least(int percent) const { return int64_t{lost} * 100 >= int64_t{echoes} * percent; }
};

// One path line.
struct path_sample {
    int time = 0;
    bool vpn_up = false;
    std::map<int, int> hop_loss;  // kUnmeasured for a hop that did not answer
    int dst_loss = kUnmeasured;
};

// One hop table.
struct path_summary {
    int time = 0;
    std::string target;  // its title
    std::map<int, std::string> answered_by;
    int last_answering_hop = 0;
};

enum class flow_marker : char { started = '+', ended = '-', no_reply = '!', still_open = '=' };

// How a connection went, as its closing line tells.
struct flow_result {
    flow_marker marker = flow_marker::started;
    std::string received;
    bool counts_known = true;
    bool sent_something = true;
    bool never_connected = false;
    bool cancelled = false;
};

// The longest time that Xray waited for a connection's reply.
struct xray_silence {
    double seconds = -1;  // negative when there was none
    int from = kNoTime;
    int replied_at = kNoTime;
    int dials = 0;
    double reply_after_dial_s = -1;
};

// One app's connections to one destination over one route, merged from every flow line that names them.
struct app_connection {
    std::string program;  // the app's display name
    std::string app;      // as the flow lines name it
    std::string protocol;
    std::string destination;  // "?" when unknown
    int port = 0;
    int local_port = 0;
    flow_route route = flow_route::outside;
    bool app_extension = false;
    bool vpn_at_first_seen = true;

    std::string outside_reason;  // the adapter that it used
    bool local_network = false;
    bool already_open = false;
    std::string engine_note;  // the engine's route
    flow_result result;
    std::vector<std::string> notes;
    std::string first_reply_after;
    xray_silence silence;
};

// The lines from one start banner up to the next.
struct trace_part {
    std::string started;  // the banners' texts
    std::string stopped;
    std::string first_time;  // clock texts
    std::string last_time;
    int trace_format = 1;
    bool dst_counts_first_probe = false;  // older path lines' figure for the server means something else

    std::string connection_name;
    std::string connection_type;
    bool tun_mode = false;
    bool vpn_connected = false;
    bool vpn_ever_connected = false;
    std::string tunnel_interface;
    int server_port = 0;
    int server_address_count = 0;
    wifi_signal wifi;  // the weakest

    std::vector<std::string> connection_notes;
    std::vector<std::string> log_notes;
    std::vector<std::string> outages;
    std::vector<std::string> diagnoses;
    std::vector<std::string> silences;

    std::map<std::string, probe_tally> probe_tallies;  // while the VPN was up
    std::vector<probe_sample> samples;
    std::vector<path_sample> path_samples;
    std::vector<path_summary> path_summaries;

    std::map<std::string, std::string> processes;  // display names by process name
    std::set<std::string> app_extensions;
    std::set<std::string> proxy_apps;
    std::deque<app_connection> connections;
    std::unordered_map<std::string, size_t> connection_index;
};

}  // namespace trace
