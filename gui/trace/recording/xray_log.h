// Learns from Xray's log where each connection went and how it fared.
//
// Access lines name the client's port but no session, the other lines a session but no port. The two are linked
// through lines that stand close together and name the same destination or UDP source.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "gui/trace/recording/engine_view.h"
#include "gui/trace/recording/xray_replies.h"

namespace trace {

// The host:port of a destination as Xray logs it, such as "tcp:192.0.2.1:443" or "http://example.org:80/path".
std::string_view destination_host(std::string_view destination);

class xray_log {
public:
    void read_xray_line(double now, std::string_view line);

    // Both go by the local port of the client's socket.
    engine_view xray_view(bool udp, int port) const;
    std::optional<traffic_counts> udp_counts(int port) const;

    void prune(double now);

private:
    struct source {
        bool udp = false;
        int port = 0;

        auto operator<=>(const source&) const = default;
    };

    struct access_record {
        double time = 0;
        uint64_t line_number = 0;
        std::string destination;
        std::string destination_raw;
        std::string inbound;
        std::string outbound;
        bool rejected = false;
        std::string session_id;  // empty until linked
    };

    struct error_record {
        double time = 0;
        std::string text;
        bool no_reply = false;
    };

    template <typename Value>
    struct timed {
        double time = 0;
        Value value;
    };

    struct udp_source {
        std::string session_id;
        uint64_t line_number = 0;
    };

    bool read_access_line(double now, std::string_view line);
    std::string known_udp_session(int port, const std::string& destination);
    void read_session_line(double now, const std::string& id, std::string_view message, std::string_view line);
    bool count_udp_packet(double now, const std::string& id, std::string_view message);
    void link_udp_source(double now, const std::string& id, int port);
    void link_destination(double now, const std::string& id, const std::string& destination);
    void link_if_recent(double now, const std::string& id, access_record& record);
    void read_trouble(double now, const std::string& id, std::string_view text, double line_time);
    void note_xray_reply(double now, const std::string& id, double line_time, std::string_view delay_text);
    xray_reply_state& replies_of(double now, const std::string& id);

    uint64_t line_count_ = 0;
    std::map<source, access_record> access_;
    std::map<std::pair<std::string, uint64_t>, source> unlinked_;  // by destination and line number
    std::map<int, udp_source> udp_sources_;
    std::map<std::string, error_record> errors_;
    std::map<std::string, timed<xray_reply_state>> replies_;
    std::map<std::string, timed<traffic_counts>> udp_counts_;
};

}  // namespace trace
