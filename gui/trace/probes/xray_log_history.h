// Remembers Xray's recent lines about each destination ("tcp:host:port" or "udp:host:port") and each session.
#pragma once

#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace trace {

class xray_log_history {
public:
    static constexpr size_t kLongestLine = 4096;

    // `now` is in seconds since 1970.
    void parse_line(std::string_view line, double now);

    // For lines that were read long after they were written: their packets show no recent activity.
    void forget_udp_activity() { udp_activity_.clear(); }

    // The few lines that best describe a connection, ready for the trace.
    std::vector<std::string> lines_about(const std::string& destination, const std::string& session_id = {}) const;

    // Every kept line of the destination and then of its session, as Xray wrote them.
    std::vector<std::string> all_lines_about(const std::string& destination, const std::string& session_id = {}) const;

    // These two are empty when the log does not tell.
    std::string outbound_of(const std::string& destination, const std::string& session_id = {}) const;
    std::string session_id_for(const std::string& destination) const;

private:
    struct history {
        std::deque<std::string> lines;
        double updated_at = 0;

        void add(std::string_view line, double now);
    };
    using histories = std::map<std::string, history>;

    static std::vector<std::string> last_lines(const histories& table, const std::string& key, size_t count = SIZE_MAX);
    std::string given_or_found(const std::string& session_id, const std::string& destination) const;
    void prune(double now);

    histories destinations_;
    histories sessions_;
    std::map<std::string, double> udp_activity_;  // when each session last moved a packet
    int lines_since_pruning_ = 0;
};

}  // namespace trace
