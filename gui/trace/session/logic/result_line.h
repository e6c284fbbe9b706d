// The line that the trace gets every second, with the newest result of every probe.
#pragma once

#include "gui/trace/session/logic/answering_changes.h"
#include "gui/trace/session/logic/probe_streams.h"

namespace trace {

// The mean of the times among the results; "-" when all of them failed, and "=" when none has anything to say.
std::string combine_probe_results(const std::vector<std::string>& results);

// Every field also feeds the diagnosis's history, the minute's tallies and the lines about changes in answering.
class result_line {
public:
    result_line(const session_world& world, session_state& state, probe_streams& streams)
        : world_(world), state_(state), streams_(streams) {}

    // Begins a slot. Its "conn" field comes with the last of that many connection results.
    void await_connects(size_t count) { slot_ = {count}; }

    void write_results_line();
    void write_minute_summary() { minute_.write_minute_summary(world_.out); }

private:
    struct connect_slot {
        size_t awaited = 0;
        bool any_refused = false;
        std::vector<std::string> times;
    };

    std::string add_stream(const std::string& name, const std::string& target);
    void add_server_pings();
    void add_remote_ping();
    void add_new_connection();
    void add_remote_connect();
    void add_connect(size_t index);
    void add_summary(const std::string& name, const std::string& value);

    std::optional<std::string> take_result(const std::string& name);
    void show(const std::string& name, const std::string& value);
    void remember(const std::string& name, const std::string& value);
    void track(const std::string& name, std::string_view value, const std::string& target);

    session_world world_;
    session_state& state_;
    probe_streams& streams_;
    minute_tallies minute_;
    answering_changes answering_;
    connect_slot slot_;
    std::string fields_;
    std::string queued_lines_;  // they follow the line whose values caused them
};

}  // namespace trace
