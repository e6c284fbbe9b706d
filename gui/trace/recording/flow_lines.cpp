#include "gui/trace/recording/flow_lines.h"

#include <algorithm>

#include "common/text.h"
#include "gui/trace/recording/address_classes.h"
#include "gui/trace/text/figures.h"

namespace trace {
namespace {

// A connection attempt that is dropped this quickly lost a race against another address.
constexpr double kCancelSeconds = 1;

std::string protocol_of(const live_flow& flow) {
    return flow.udp ? "udp" : "tcp";
}

std::string host_and_port(const endpoint& destination) {
    return destination.host + " port " + std::to_string(destination.port);
}

std::string with_prefix(const std::string& prefix, const std::string& text) {
    return text.empty() ? "" : prefix + text;
}

std::string describe_endpoint(const live_flow& flow, const std::optional<endpoint>& destination) {
    return flow.name + " " + protocol_of(flow) + " " +
           (destination ? host_and_port(*destination) : "(destination unknown)") +
           (flow.udp ? " from port " + std::to_string(flow.local_port) : "");
}

std::string describe_all_endpoints(const live_flow& flow) {
    if (flow.destinations.size() < 2) return describe_endpoint(flow, flow.destination);
    std::vector<std::string> texts;
    for (const std::string& text : flow.destinations) {
        const auto destination = split_endpoint(text);
        texts.push_back(destination ? host_and_port(*destination) : text);
    }
    return flow.name + " udp from port " + std::to_string(flow.local_port) + " to " + common::join(texts, ", ");
}

std::string route_text(const live_flow& flow) {
    const std::string phrase(route_phrase(flow.route));
    if (flow.route != flow_route::outside) return phrase;
    std::vector<std::string> reasons;
    if (!flow.adapter.empty()) reasons.push_back(flow.adapter);
    if (is_private_address(flow.shown_destination().host)) reasons.emplace_back("local network");
    return reasons.empty() ? phrase : phrase + " (" + common::join(reasons, ", ") + ")";
}

std::string counts_text(const std::optional<traffic_counts>& counts) {
    if (!counts) return "counts unknown";
    if (counts->has_packets) {
        const bool nothing_in = counts->packets_in == 0 && counts->bytes_in == 0;
        return "out " + format_packets(counts->packets_out, counts->bytes_out) + ", in " +
               (nothing_in ? "nothing" : format_packets(counts->packets_in, counts->bytes_in));
    }
    const auto size = [](uint64_t bytes) { return bytes == 0 ? "nothing" : format_size(bytes); };
    return "out " + size(counts->bytes_out) + ", in " + size(counts->bytes_in);
}

std::string notes_text(const live_flow& flow, const engine_logs& logs) {
    if (flow.destinations.size() < 2) {
        return with_prefix("; ", flow.view.label) + with_prefix("; ", flow.view.end_text) +
               with_prefix("; ", flow.view.note);
    }
    std::string notes;
    for (const std::string& destination : flow.destinations) {
        notes += with_prefix("; " + destination + ": ", logs.udp_view(flow.local_port, destination).note);
    }
    return notes;
}

bool got_no_reply(const live_flow& flow, const std::optional<traffic_counts>& counts) {
    if (flow.already_open) return false;
    return counts ? counts->bytes_out > 0 && (counts->bytes_in == 0 || flow.view.failed) : flow.view.failed;
}

}  // namespace

std::string process_line(const live_flow& flow) {
    return "T # process " + std::to_string(flow.pid) + " " + flow.name + ": " +
           (flow.path.empty() ? "(path unknown)" : flow.path);
}

std::string announcement_line(const live_flow& flow) {
    return "T + " + describe_endpoint(flow, flow.destination) + " " + route_text(flow) +
           (flow.already_open ? " (already open)" : "") + with_prefix(": ", flow.view.label);
}

std::string destination_line(const live_flow& flow, const endpoint& destination, const engine_view& view) {
    return "T + " + describe_endpoint(flow, destination) + " " + route_text(flow) + with_prefix(": ", view.label);
}

std::string closing_line(double now, const live_flow& flow, const std::optional<traffic_counts>& counts,
                         const engine_logs& logs) {
    const bool open = flow.is_live();
    const double duration = (open ? now : flow.ended_at) - flow.first_seen;
    const bool unanswered = !flow.connected && flow.route == flow_route::outside && (!counts || counts->bytes_in == 0);
    const bool cancelled = unanswered && !open && duration < kCancelSeconds;
    const bool never_connected = unanswered && !cancelled;
    const char* marker = open ? "T = " : never_connected || got_no_reply(flow, counts) ? "T ! " : "T - ";

    return marker + describe_all_endpoints(flow) + " " + route_text(flow) + (open ? ", open " : ", after ") +
           format_seconds(duration) + ": " + counts_text(counts) + (never_connected ? ", never connected" : "") +
           (cancelled ? ", cancelled before it connected" : "") + notes_text(flow, logs);
}

std::string state_line(uint64_t id, const live_flow& flow, const std::optional<traffic_counts>& counts) {
    const std::string& logged = flow.view.raw_destination;
    std::string fields[] = {"C",
                            std::to_string(id),
                            describe_endpoint(flow, flow.destination),
                            protocol_of(flow),
                            flow.shown_destination().host,
                            std::to_string(flow.shown_destination().port),
                            std::string(route_name(flow.route)),
                            std::to_string(counts ? counts->bytes_in : 0),
                            std::to_string(counts ? counts->bytes_out : 0),
                            logged.empty() ? protocol_of(flow) + ":" + flow.destination_text() : logged,
                            flow.path,
                            flow.view.outbound,
                            flow.view.remote,
                            flow.view.remote_via,
                            counts ? "1" : "0"};
    for (std::string& field : fields) std::ranges::replace(field, '\t', ' ');
    return common::join(fields, "\t");
}

}  // namespace trace
