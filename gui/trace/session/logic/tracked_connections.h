// Follows the programs' connections through the VPN: names the long-lived ones, and raises the alarm at a stall.
#pragma once

#include "gui/trace/session/logic/session_state.h"

namespace trace {

// Times are seconds since 1970.
struct tracked_connection {
    connection_identity identity;
    std::string outbound;  // Xray's; may be empty
    bool counts_known = false;
    byte_counts totals;
    double first_seen = 0;
    double last_received = 0;
    double last_sent = 0;
    int passes = 0;  // after the first
    int receiving_passes = 0;
    int missing_passes = 0;
    bool reported = false;  // as long-lived
    bool stalled = false;
    bool seen = true;  // in the recorder's latest state

    bool can_be_watched() const { return reported && counts_known && missing_passes == 0; }
};

using connection_table = std::map<std::string, tracked_connection>;

class tracked_connections {
public:
    tracked_connections(const session_world& world, const session_state& state) : world_(world), state_(state) {}

    // One pass, every five seconds. Returns the text of the "traffic:" note, or nothing when there is none.
    std::optional<std::string> follow(const recorder_lines& report);

    const connection_table& table() const { return table_; }

private:
    std::optional<std::string> track_connection(const std::string& key, const tracked_connection& record);
    void note_reception(tracked_connection& connection, double now);
    void report_if_long_lived(tracked_connection& connection, double now);
    void end_connections(const std::set<std::string>& ended, bool updated);
    void report_end(const std::string& key, const tracked_connection& connection);
    void copy_xray_lines(const tracked_connection& connection);
    void write_diagnosis(double since, const std::string& qualifier);

    session_world world_;
    const session_state& state_;
    connection_table table_;
};

}  // namespace trace
