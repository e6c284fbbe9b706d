#include "gui/trace/recording/drovel_log.h"

#include <algorithm>
#include <utility>

#include "gui/trace/text/endpoint.h"
#include "gui/trace/text/figures.h"
#include "gui/trace/text/scan.h"

namespace trace {
namespace {

constexpr double kDefaultSkipSeconds = 900;
constexpr std::string_view kUdpRefusal = "Cannot send UDP traffic";

std::string_view without_counters(std::string_view message) {
    return message.starts_with("(s=") ? after(message, ") ").value_or(message) : message;
}

std::string_view without_time_stamp(std::string_view line) {
    return is_decimal_text(word_at(line)) ? drop_first_word(line) : line;
}

// drovel's budgets of lines end the next line they admit with how many they left out before it. That count is none
// of the session's, whose line it lands on may be a good user's own refusal.
std::string_view without_thinned_tail(std::string_view message) {
    constexpr std::string_view kOpening = " (thinned: ";
    if (!message.ends_with(" left out before this one)")) return message;
    const size_t opening = message.rfind(kOpening);
    if (opening == std::string_view::npos || !is_digit_text(word_at(message, opening + kOpening.size()))) {
        return message;
    }
    return message.substr(0, opening);
}

}  // namespace

bool is_drovel_noise_line(std::string_view line) {
    if (contains_any(line, {"Client wrote ", "Server wrote ", "buffer emptied", "buffer drained", "(watermark)",
                            "data flow", "padding chunks", "found acl table entry", "' is a regex", "' is a domain",
                            "' is an IP address", "' is a remote host", "has redirection pointer"})) {
        return true;
    }
    // The numbered rows of a listing.
    const std::string_view head = before(line, ": \t");
    return head.size() < line.size() && is_digit_text(after_last(head, " ").value_or(head));
}

void drovel_log::read_drovel_line(double now, std::string_view line) {
    if (read_drovel_remote_line(now, line)) return;
    const auto tagged = bracketed_number(line);
    if (!tagged) return;
    const std::string id(tagged->digits);
    std::string_view message = tagged->rest;
    consume(message, " ");
    message = without_counters(message);
    const bool is_error = consume(message, "ERROR: ");

    if (consume(message, "Client connected to service '")) {
        begin_session(id, message);
    } else {
        sessions_[id].read_message(message, is_error);
    }
    sessions_[id].last_seen = now;
}

bool drovel_log::read_drovel_remote_line(double now, std::string_view line) {
    std::string_view message = without_counters(without_time_stamp(line));
    if (consume(message, "Unreachable: ")) {
        const std::string name(before(message, ", "));
        const auto skip = after(line, "skipped for up to ");
        unreachable_[name] = {now, skip ? leading_number(*skip).value_or(0) : kDefaultSkipSeconds};
        pending_lines_.push_back("T # drovel: " + name + " unreachable, skipped");
        return true;
    }
    if (!consume(message, "Reachable again: ")) return false;
    if (const auto upstream = unreachable_.extract(std::string(word_at(message)))) {
        const double elapsed = now - upstream.mapped().since;
        if (elapsed > upstream.mapped().skip_seconds) return true;
        pending_lines_.push_back("T # drovel: " + upstream.key() + " reachable again" +
                                 (elapsed > 0 ? " after " + format_seconds(elapsed) : ""));
    }
    return true;
}

// A restarted drovel numbers its sessions anew, so nothing of an earlier one with this id may stay.
void drovel_log::begin_session(const std::string& id, std::string_view greeting) {
    session& begun = sessions_[id];
    const auto rest = after(greeting, "'");
    if (!rest) return;
    release_port(id, begun.client_port);
    begun = {.service = std::string(before(greeting, "'"))};
    if (const auto client = split_endpoint(word_at(after(*rest, " from ").value_or("")))) {
        begun.client_port = client->port;
        ports_[client->port] = id;
    }
}

void drovel_log::release_port(const std::string& id, int port) {
    if (const std::string* holder = find_value(ports_, port); holder && *holder == id) ports_.erase(port);
}

void drovel_log::session::read_message(std::string_view message, bool is_error) {
    if (consume(message, "Accessing '")) {
        auto decision = after(message, "'");
        if (!decision) return;
        target = before(message, "'");
        decision->remove_prefix(std::min<size_t>(2, decision->size()));
        route = consume(*decision, "through VPN") ? "through the VPN" : "";
        route += *decision;
    } else if (consume(message, "Connected to remote endpoint ")) {
        read_upstream(message);
    } else if (consume(message, "Dropping traffic to '")) {
        const auto reason = after(message, "'");
        if (!reason) return;
        target = before(message, "'");
        route = "dropped" + std::string(*reason);
    } else if (message.starts_with("Session deleted after ")) {
        read_end(before(*after(message, "Session deleted "), " ["));
    } else if (is_error) {
        error = truncate_text(without_thinned_tail(message), kLongestErrorText);
    }
}

void drovel_log::session::read_upstream(std::string_view message) {
    connected = true;
    remote_endpoint = word_at(message);
    remote_via.clear();
    remote_kind = upstream_kind::unknown;
    if (message.ends_with("' (direct)")) {
        remote_kind = upstream_kind::direct;
    } else if (const auto remote = after_last(message, "' (remote "); remote && remote->ends_with(')')) {
        remote_kind = upstream_kind::remote;
        remote_via = before_last(without_suffix(*remote, ")"), ", ");
    }
}

void drovel_log::session::read_end(std::string_view text) {
    ended = text;
    const auto sent = after(text, ", sent ");
    const auto received = after(text, ", received ");
    if (!sent || !received) return;
    counts = {.bytes_in = leading_integer<uint64_t>(*received), .bytes_out = leading_integer<uint64_t>(*sent)};
}

std::string drovel_log::session::via_text() const {
    if (!connected || (goes_directly() && remote_kind != upstream_kind::remote)) return "";
    return remote_kind == upstream_kind::direct ? "direct" : "via " + remote_endpoint;
}

engine_view drovel_log::drovel_view(int port) const {
    const session* known = session_of(port);
    if (!known) return {};
    engine_view view{
        .found = true, .label = "drovel " + known->service, .destination = known->target, .inbound = known->service};
    if (known->connected) {
        view.remote = known->remote_kind == upstream_kind::direct ? "direct" : known->remote_endpoint;
        view.remote_via = known->remote_via;
    }

    const std::string via = known->via_text();
    if (!known->route.empty()) {
        view.label += ": " + known->route + (via.empty() ? "" : " " + via);
    } else if (contains(known->error, kUdpRefusal)) {
        view.label += ": UDP is not carried";
        view.failed = true;
    } else if (!via.empty()) {
        view.label += ": " + via;
    }

    view.no_outcome_yet = !known->connected && known->error.empty() && known->ended.empty() &&
                          !known->route.starts_with("dropped") && !known->goes_directly();
    if (!known->error.empty()) view.note = "drovel: " + known->error;
    if (!known->ended.empty()) view.end_text = "drovel " + known->ended;
    view.failed |= contains(known->ended, "received 0 bytes") && !contains(known->ended, "sent 0 bytes");
    return view;
}

std::optional<traffic_counts> drovel_log::counts(int port) const {
    const session* known = session_of(port);
    return known && !contains(known->error, kUdpRefusal) ? known->counts : std::nullopt;
}

std::vector<std::string> drovel_log::take_pending_lines() {
    return std::exchange(pending_lines_, {});
}

void drovel_log::prune(double now) {
    std::erase_if(sessions_, [&](const auto& entry) { return now - entry.second.last_seen > kRecordLifeSeconds; });
    std::erase_if(ports_, [&](const auto& entry) { return !sessions_.contains(entry.second); });
    std::erase_if(unreachable_,
                  [&](const auto& entry) { return now - entry.second.since > entry.second.skip_seconds; });
}

const drovel_log::session* drovel_log::session_of(int port) const {
    const std::string* id = find_value(ports_, port);
    return id ? find_value(sessions_, *id) : nullptr;
}

}  // namespace trace
