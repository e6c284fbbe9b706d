#include "gui/trace/analysis/flow_line.h"

#include <algorithm>

#include "gui/trace/text/scan.h"

namespace trace {
namespace {

constexpr size_t kNowhere = std::string_view::npos;

bool take_marker(std::string_view& text, flow_line& flow) {
    if (!starts_with_any(text, {"+ ", "- ", "! ", "= "})) return false;
    flow.result.marker = static_cast<flow_marker>(text.front());
    text = drop_first_word(text);
    return true;
}

bool take_app_and_protocol(std::string_view& text, flow_line& flow) {
    const size_t at = std::min(text.find(" tcp "), text.find(" udp "));
    if (at == kNowhere) return false;
    flow.app = text.substr(0, at);
    flow.protocol = word_at(text, at + 1);
    text = drop_first_word(text.substr(at + 1));
    return true;
}

void add_destination(std::string_view text, flow_line& flow) {
    const std::string_view host = before(text, " port ");
    const int port = leading_integer(after(text, " port ").value_or(""));
    if (!host.empty() && port > 0) flow.destinations.push_back({std::string(host), port});
}

void read_destinations(std::string_view text, flow_line& flow) {
    if (consume(text, "from port ")) {
        flow.local_port = leading_integer(text);
        for (const std::string_view one : split_at(after(text, " to ").value_or(""), ", ")) add_destination(one, flow);
        return;
    }
    flow.local_port = leading_integer(after(text, " from port ").value_or(""));
    text = before(text, " from port ");
    if (text == "(destination unknown)") flow.destinations.push_back({kUnknownDestination, 0});
    add_destination(text, flow);
}

bool take_destinations_and_route(std::string_view& text, flow_line& flow) {
    size_t earliest = kNowhere;
    for (const flow_route route : kFlowRoutes) {
        if (const size_t at = text.find(" " + std::string(route_phrase(route))); at < earliest) {
            earliest = at;
            flow.route = route;
        }
    }
    if (earliest == kNowhere) return false;
    read_destinations(text.substr(0, earliest), flow);
    text.remove_prefix(earliest + 1 + route_phrase(flow.route).size());
    return !flow.destinations.empty();
}

// An adapter's name may hold parentheses of its own, even unpaired ones.
size_t closing_parenthesis(std::string_view inside) {
    int depth = 1;
    for (size_t at = 0; at < inside.size(); ++at) {
        depth += (inside[at] == '(') - (inside[at] == ')');
        if (depth == 0) return at;
    }
    return inside.find(')');
}

void take_outside_reason(std::string_view& text, flow_line& flow) {
    if (flow.route != flow_route::outside || text.starts_with(" (already") || !consume(text, " (")) return;
    const std::string_view reason = text.substr(0, closing_parenthesis(text));
    flow.local_network = contains(reason, "local network");
    if (const std::string_view adapter = before(reason, ","); adapter != "local network") flow.outside_reason = adapter;
    text.remove_prefix(reason.size());
    consume(text, ")");
}

void parse_flow_tail(std::string_view text, flow_line& flow) {
    const std::vector<std::string_view> pieces = split_at(text, "; ");
    flow.result.never_connected = contains(pieces.front(), ", never connected");
    flow.result.cancelled = contains(pieces.front(), ", cancelled before it connected");
    for (const std::string_view note : std::span(pieces).subspan(1)) {
        const bool names_route = starts_with_any(note, {"Xray ", "drovel "}) && !note.starts_with("drovel after ");
        if (names_route && flow.engine_note.empty()) {
            flow.engine_note = note;
        } else {
            flow.notes.push_back(note);
        }
    }
}

void read_result(std::string_view text, flow_line& flow) {
    constexpr std::string_view kUnknown = ": counts unknown";
    constexpr std::string_view kOut = ": out ";
    if (text.find(kUnknown) < text.find(kOut)) {
        flow.result.counts_known = false;
        return parse_flow_tail(*after(text, kUnknown), flow);
    }
    const std::string_view counts = after(text, kOut).value_or("");
    const auto received = after(counts, ", in ");
    if (!received) return;
    flow.result.sent_something = !is_zero_count(before(counts, ", in "));
    flow.result.received = before(before(*received, "; "), ", ");
    parse_flow_tail(*received, flow);
}

}  // namespace

std::optional<flow_line> parse_flow_line(std::string_view text) {
    flow_line flow;
    if (!take_marker(text, flow) || !take_app_and_protocol(text, flow) || !take_destinations_and_route(text, flow)) {
        return std::nullopt;
    }
    take_outside_reason(text, flow);
    flow.already_open = consume(text, " (already open)");
    if (flow.result.marker != flow_marker::started) {
        read_result(text, flow);
    } else if (consume(text, ": ")) {
        flow.engine_note = text;
    }
    return flow;
}

bool is_zero_count(std::string_view count) {
    return count.empty() || count == "nothing" || count == "0 B" || contains(count, "(0 B)");
}

}  // namespace trace
