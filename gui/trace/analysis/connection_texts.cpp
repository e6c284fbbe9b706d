#include "gui/trace/analysis/connection_texts.h"

#include <algorithm>
#include <climits>

#include "gui/trace/analysis/flow_line.h"
#include "gui/trace/text/scan.h"

namespace trace {
namespace {

std::string outcome_text(const flow_result& result) {
    const bool nothing_back = result.counts_known && is_zero_count(result.received);
    const bool open = result.marker == flow_marker::still_open;
    if (result.marker == flow_marker::started) return "started";
    if (nothing_back && !result.sent_something) return open ? "open, no data either way yet" : "no data either way";
    if (result.marker == flow_marker::no_reply) return "no reply";
    if (!result.counts_known) return open ? "open" : "ended";
    if (open) return nothing_back ? "open, nothing back yet" : "open, answered";
    return nothing_back ? "ended, nothing back" : "answered";
}

std::string silence_text(const app_connection& connection) {
    if (!is_stalled(connection)) return "";
    const int from = connection.silence.from;
    return ", silent " + silence_duration_text(connection.silence) +
           (from >= 0 ? " from " + time_of_day_text(from) : "");
}

}  // namespace

bool is_proxy_engine_type(const trace_part& part) {
    return part.connection_type == "xray" || part.connection_type == "sirrow" || part.connection_type == "shadowsocks";
}

bool udp_not_carried(const app_connection& connection) {
    const auto refuses_udp = [](const std::string& note) { return contains(note, "Cannot send UDP traffic"); };
    return contains(connection.engine_note, "UDP is not carried") || std::ranges::any_of(connection.notes, refuses_udp);
}

bool is_dns_port(const app_connection& connection) {
    return connection.port == 53;
}

bool is_new_with_vpn(const app_connection& connection) {
    return connection.vpn_at_first_seen && !connection.already_open;
}

bool is_failed(const app_connection& connection) {
    const flow_result& result = connection.result;
    const bool unanswered = result.marker == flow_marker::no_reply && result.sent_something && !connection.already_open;
    return connection.vpn_at_first_seen && (result.never_connected || unanswered);
}

bool is_stalled(const app_connection& connection) {
    return connection.silence.seconds >= 0 && connection.result.marker != flow_marker::no_reply &&
           !connection.app_extension;
}

bool is_direct_by_rules(const app_connection& connection) {
    const std::string& note = connection.engine_note;
    return contains_any(note, {"-> direct", ">> direct", "==> direct", ": directly"}) || note == "Xray direct" ||
           (note.starts_with("drovel ") && contains(note, ": ") && note.ends_with(" direct"));
}

bool is_plain_outside(const app_connection& connection) {
    return connection.route == flow_route::outside && !connection.local_network && !is_dns_port(connection) &&
           !connection.result.cancelled && !connection.app_extension;
}

bool bypasses_system_proxy(const trace_part& part, const app_connection& connection) {
    return part.vpn_ever_connected && is_proxy_engine_type(part) && !part.tun_mode && is_plain_outside(connection) &&
           is_new_with_vpn(connection) && !part.proxy_apps.contains(connection.program);
}

bool is_troubled(const trace_part& part, const app_connection& connection) {
    return !connection.app_extension &&
           ((is_failed(connection) && !connection.result.cancelled) || udp_not_carried(connection) ||
            bypasses_system_proxy(part, connection) || is_stalled(connection));
}

std::string destination_text(const app_connection& connection) {
    if (connection.destination != kUnknownDestination) {
        return connection.destination + " port " + std::to_string(connection.port) + " (" + connection.protocol + ")";
    }
    const std::string source = connection.local_port != 0 ? " from port " + std::to_string(connection.local_port) : "";
    return "an unknown destination (" + connection.protocol + source + ")";
}

std::string route_text(const trace_part& part, const app_connection& connection) {
    const std::string& reason = connection.outside_reason;
    const bool explained =
        connection.route == flow_route::outside && !reason.empty() && reason != part.tunnel_interface;
    return std::string(route_phrase(connection.route)) + (explained ? " (" + reason + ")" : "");
}

std::string connection_state_text(const app_connection& connection) {
    const flow_result& result = connection.result;
    if (udp_not_carried(connection)) return "not carried";
    if (result.cancelled) return "cancelled before it connected (another address answered first)";
    if (result.never_connected) return "never connected";

    std::string text = outcome_text(result);
    if (!connection.first_reply_after.empty() && result.marker != flow_marker::no_reply) {
        text += " (first reply after " + connection.first_reply_after + ")";
    }
    if (result.counts_known && !is_zero_count(result.received)) text += ", in " + result.received;
    return text + silence_text(connection);
}

std::string duration_text(int seconds) {
    if (seconds < 120) return std::to_string(seconds) + " s";
    return seconds < 7200 ? one_decimal_text(seconds / 60.0) + " min" : one_decimal_text(seconds / 3600.0) + " h";
}

std::string silence_duration_text(const xray_silence& silence) {
    return duration_text(static_cast<int>(std::min<double>(silence.seconds + 0.5, INT_MAX)));
}

}  // namespace trace
