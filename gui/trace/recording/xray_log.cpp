#include "gui/trace/recording/xray_log.h"

#include "gui/trace/text/endpoint.h"
#include "gui/trace/text/scan.h"
#include "gui/trace/text/xray_line.h"

namespace trace {
namespace {

// Lines further apart than this are not linked.
constexpr double kLinkSeconds = 30;
constexpr uint64_t kLinkLines = 1000;

constexpr size_t kMostUdpSources = 4096;

}  // namespace

std::string_view destination_host(std::string_view destination) {
    for (const std::string_view prefix : {"tcp:", "udp:", "http://", "https://", "//"}) {
        if (consume(destination, prefix)) break;
    }
    return before(destination, "/");
}

void xray_log::read_xray_line(double now, std::string_view line) {
    ++line_count_;
    if (read_access_line(now, line)) return;
    if (auto tagged = bracketed_number(line)) {
        consume(tagged->rest, " ");
        read_session_line(now, std::string(tagged->digits), tagged->rest, line);
    }
}

// "... from tcp:127.0.0.1:50000 accepted tcp:192.0.2.1:443 [socks -> proxy]"
bool xray_log::read_access_line(double now, std::string_view line) {
    const std::string_view from = after(line, " from ").value_or("");
    const auto accepted = after(from, " accepted ");
    const auto target = accepted ? accepted : after(from, " rejected ");
    if (!target || bracketed_number(before(line, " from "))) return false;

    std::string_view client_text = word_at(from);
    const bool udp = consume(client_text, "udp:");
    if (!udp) consume(client_text, "tcp:");
    const auto client = split_endpoint(client_text);
    if (!client) return true;

    const std::string_view destination = word_at(*target);
    access_record record{.time = now,
                         .line_number = line_count_,
                         .destination = std::string(destination_host(destination)),
                         .destination_raw = std::string(destination),
                         .rejected = !accepted};
    if (std::string_view rest = target->substr(destination.size()); consume(rest, " [") && contains(rest, "]")) {
        const xray_route route = split_xray_route(before(rest, "]"));
        record.inbound = route.inbound;
        record.outbound = route.outbound;
    }
    if (udp) record.session_id = known_udp_session(client->port, record.destination);

    const source key{udp, client->port};
    access_record& stored = access_[key];
    unlinked_.erase({stored.destination, stored.line_number});
    stored = std::move(record);
    if (stored.session_id.empty()) unlinked_[{stored.destination, stored.line_number}] = key;
    return true;
}

std::string xray_log::known_udp_session(int port, const std::string& destination) {
    const auto announced = udp_sources_.extract(port);
    if (announced && line_count_ - announced.mapped().line_number <= kLinkLines) return announced.mapped().session_id;
    const access_record* earlier = find_value(access_, source{true, port});
    return earlier && earlier->destination == destination ? earlier->session_id : "";
}

void xray_log::read_session_line(double now, const std::string& id, std::string_view message, std::string_view line) {
    if (contains(message, "proxy/socks: writing back UDP response"))
        note_xray_reply(now, id, xray_time_of_day(line), "");
    if (count_udp_packet(now, id, message)) return;

    if (const auto client = after(message, "proxy/socks: client UDP connection from udp:")) {
        if (const auto socket = split_endpoint(word_at(*client))) link_udp_source(now, id, socket->port);
    } else if (const auto detour = after(message, "app/dispatcher: taking detour [")) {
        const auto destination = after(*detour, "] for [");
        if (destination) link_destination(now, id, std::string(destination_host(before(*destination, "]"))));
    } else if (contains_any(message, {"failed", "no reply", "connection ends", "replied after"}) &&
               !contains_any(message, {"closed pipe", "use of closed network connection"})) {
        read_trouble(now, id, after(message, ": ").value_or(message), xray_time_of_day(line));
    }
}

bool xray_log::count_udp_packet(double now, const std::string& id, std::string_view message) {
    traffic_counts packet;
    if (const auto sent = after(after(message, "proxy/socks: send packet to ").value_or(""), " with ")) {
        packet = {.bytes_out = leading_integer<uint64_t>(*sent), .packets_out = 1};
    } else if (const auto received = after(message, "proxy/socks: writing back UDP response with ")) {
        packet = {.bytes_in = leading_integer<uint64_t>(*received), .packets_in = 1};
    } else {
        return false;
    }
    auto& [time, counts] = udp_counts_[id];
    time = now;
    counts += packet;
    counts.has_packets = true;
    return true;
}

void xray_log::link_udp_source(double now, const std::string& id, int port) {
    if (access_record* record = find_value(access_, source{true, port})) link_if_recent(now, id, *record);
    if (udp_sources_.size() > kMostUdpSources) udp_sources_.clear();
    udp_sources_[port] = {id, line_count_};
}

void xray_log::link_destination(double now, const std::string& id, const std::string& destination) {
    const auto beyond = unlinked_.upper_bound({destination, line_count_});
    if (beyond == unlinked_.begin()) return;
    access_record& latest = access_.at(std::prev(beyond)->second);
    if (latest.destination == destination) link_if_recent(now, id, latest);
}

void xray_log::link_if_recent(double now, const std::string& id, access_record& record) {
    const bool recent = now - record.time < kLinkSeconds && line_count_ - record.line_number <= kLinkLines;
    if (!recent || !record.session_id.empty()) return;
    record.session_id = id;
    unlinked_.erase({record.destination, record.line_number});
}

void xray_log::read_trouble(double now, const std::string& id, std::string_view text, double line_time) {
    constexpr std::string_view kReplied = "replied after ";
    if (const size_t at = text.find(kReplied); at != std::string_view::npos) {
        text.remove_prefix(at);
        note_xray_reply(now, id, line_time, text.substr(kReplied.size()));
    }
    const bool no_reply = contains(text, "no reply");
    if (no_reply) replies_of(now, id).note_no_reply(line_time, text);
    errors_[id] = {now, truncate_text(text, kLongestErrorText), no_reply};
}

void xray_log::note_xray_reply(double now, const std::string& id, double line_time, std::string_view delay_text) {
    replies_of(now, id).note_reply(line_time, delay_text);
    if (error_record* error = find_value(errors_, id)) error->no_reply = false;
}

xray_reply_state& xray_log::replies_of(double now, const std::string& id) {
    timed<xray_reply_state>& replies = replies_[id];
    replies.time = now;
    return replies.value;
}

engine_view xray_log::xray_view(bool udp, int port) const {
    const access_record* record = find_value(access_, source{udp, port});
    if (!record) return {};
    std::string_view raw_destination = record->destination_raw;
    consume(raw_destination, "//");
    engine_view view{.found = true,
                     .label = "Xray",
                     .destination = record->destination,
                     .raw_destination = std::string(raw_destination),
                     .inbound = record->inbound,
                     .outbound = record->rejected ? "" : record->outbound};
    if (!record->inbound.empty()) view.label += " " + record->inbound;
    if (record->rejected || !record->outbound.empty())
        view.label += " -> " + (record->rejected ? "rejected" : record->outbound);

    const error_record* error = find_value(errors_, record->session_id);
    const auto* replies = find_value(replies_, record->session_id);
    view.failed = error && error->no_reply;
    if (!view.failed && replies && !replies->value.note().empty()) {
        view.note = "Xray: " + replies->value.note();
    } else if (error) {
        view.note = "Xray: " + error->text;
    }
    return view;
}

std::optional<traffic_counts> xray_log::udp_counts(int port) const {
    const access_record* record = find_value(access_, source{true, port});
    const auto* counts = record ? find_value(udp_counts_, record->session_id) : nullptr;
    return counts && counts->value.packets_out > 0 ? std::optional(counts->value) : std::nullopt;
}

void xray_log::prune(double now) {
    const auto is_stale = [&](const auto& entry) { return now - entry.second.time > kRecordLifeSeconds; };
    std::erase_if(access_, is_stale);
    std::erase_if(unlinked_, [&](const auto& entry) { return !access_.contains(entry.second); });
    std::erase_if(errors_, is_stale);
    std::erase_if(replies_, is_stale);
    std::erase_if(udp_counts_, is_stale);
}

}  // namespace trace
