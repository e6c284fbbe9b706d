#include "gui/trace/analysis/flow_merge.h"

#include <algorithm>

#include "gui/trace/analysis/display_names.h"
#include "gui/trace/text/scan.h"

namespace trace {
namespace {

// The seconds of "12 s" or "800 ms"; -1 for anything else.
double parse_duration(std::string_view text) {
    const auto number = take_number(text);
    text = common::trim(text);
    const std::string_view unit = text.substr(0, std::min<size_t>(2, text.find_first_not_of("ms")));
    if (number && unit == "ms") return *number / 1000;
    return number && unit == "s" ? *number : -1;
}

// "Xray: no reply for 12 s from 10:00:00 while sending (dialed again once), then replies again at 10:00:12, 80 ms
// after the last dial". False for any other note.
bool read_xray_dial_note(std::string_view note, xray_silence& longest) {
    auto reply = after(note, ", then replies again at ");
    if (!reply) reply = after(note, ", then the first reply at ");
    if (!consume(note, "Xray: no reply for ") || !reply) return false;
    const double seconds = parse_duration(note);
    if (seconds < 0 || seconds <= longest.seconds) return true;

    const std::string_view dials = after(note, "(dialed again ").value_or("");
    const std::string_view last_dial = after(*reply, ", ").value_or("");
    longest = {.seconds = seconds,
               .from = parse_clock(after(note, " from ").value_or("")),
               .replied_at = parse_clock(*reply),
               .dials = dials.starts_with("once") ? 1 : leading_integer(dials),
               .reply_after_dial_s = contains(last_dial, " after the last dial") ? parse_duration(last_dial) : -1};
    return true;
}

void merge_note(std::string_view note, app_connection& connection) {
    if (read_xray_dial_note(note, connection.silence)) return;
    if (const auto delay = after(note, "replied after ")) {
        connection.first_reply_after = *delay;
    } else if (!contains_any(note, {"closed pipe", "use of closed network connection"}) &&
               std::ranges::find(connection.notes, note) == connection.notes.end()) {
        connection.notes.emplace_back(note);
    }
}

// In a line with several destinations, each note begins with the one that it is about.
bool take_addressee(std::string_view& note, const endpoint& destination) {
    const std::string port = ":" + std::to_string(destination.port) + ": ";
    return consume(note, destination.host + port) || consume(note, "[" + destination.host + "]" + port);
}

app_connection& connection_to(const endpoint& destination, const flow_line& flow, trace_part& part) {
    const std::string app(flow.app);
    const std::string protocol(flow.protocol);
    const std::string key = app + "|" + protocol + "|" + destination.host + "|" + std::to_string(destination.port) +
                            "|" + std::string(route_name(flow.route)) + "|" +
                            (destination.host == kUnknownDestination ? std::to_string(flow.local_port) : "");
    const auto [entry, is_new] = part.connection_index.try_emplace(key, part.connections.size());
    if (is_new) {
        part.connections.push_back({.program = display_name_of_app(part, app),
                                    .app = app,
                                    .protocol = protocol,
                                    .destination = destination.host,
                                    .port = destination.port,
                                    .local_port = flow.local_port,
                                    .route = flow.route,
                                    .app_extension = part.app_extensions.contains(app),
                                    .vpn_at_first_seen = part.vpn_connected});
    }
    return part.connections[entry->second];
}

}  // namespace

void merge_flow_line(trace_part& part, const flow_line& flow) {
    const bool several = flow.destinations.size() > 1;
    for (const endpoint& destination : flow.destinations) {
        app_connection& connection = connection_to(destination, flow, part);
        if (flow.route == flow_route::proxy) part.proxy_apps.insert(connection.program);
        if (!flow.outside_reason.empty()) connection.outside_reason = flow.outside_reason;
        connection.local_network |= flow.local_network;
        connection.already_open |= flow.already_open;
        if (!flow.engine_note.empty() && (connection.engine_note.empty() || !several)) {
            connection.engine_note = flow.engine_note;
        }
        if (flow.result.marker == flow_marker::started) continue;

        connection.result = flow.result;
        for (std::string_view note : flow.notes) {
            if (!several || take_addressee(note, destination)) merge_note(note, connection);
        }
    }
}

}  // namespace trace
