#include "gui/trace/session/logic/tracked_connections.h"

#include "gui/trace/probes/diagnosis/live_diagnosis.h"
#include "gui/trace/session/logic/counter_growth.h"
#include "gui/trace/session/logic/probe_labels.h"
#include "gui/trace/text/time_of_day.h"

namespace trace {
namespace {

constexpr double kLongLivedSeconds = 30;
constexpr double kStallSeconds = 10;
constexpr double kUnansweredSeconds = 20;
constexpr int kMissingPassesUntilEnded = 2;
constexpr int64_t kShortestInMinutes = 120;

// The fields of the recorder's "C" line.
namespace field {
enum : size_t {
    kind,
    id,
    text,
    protocol,
    host,
    port,
    received = 7,
    sent,
    destination,
    program,
    outbound,
    known = 14,
    count
};
}  // namespace field

tracked_connection parse_connection(const std::vector<std::string_view>& fields) {
    const auto text = [&](size_t index) { return std::string(fields[index]); };
    const bool names_protocol = starts_with_any(fields[field::destination], {"tcp:", "udp:"});
    return {
        .identity = {.text = text(field::text),
                     .program = text(field::program),
                     .protocol = text(field::protocol),
                     .remote = {text(field::host), leading_integer(fields[field::port])},
                     .destination = (names_protocol ? "" : text(field::protocol) + ":") + text(field::destination)},
        .outbound = text(field::outbound),
        .counts_known = fields[field::known] == "1",
        .totals = {leading_integer<uint64_t>(fields[field::received]), leading_integer<uint64_t>(fields[field::sent])}};
}

std::string seconds_text(double seconds) {
    return std::to_string(static_cast<int64_t>(seconds)) + " s";
}

std::string lifetime_text(double seconds) {
    const auto whole = static_cast<int64_t>(seconds);
    return whole < kShortestInMinutes ? seconds_text(seconds) : std::to_string(whole / 60) + " min";
}

}  // namespace

std::optional<std::string> tracked_connections::follow(const recorder_lines& report) {
    if (report.state_updated) {
        for (auto& [key, connection] : table_) connection.seen = false;
    }
    std::set<std::string> ended;
    std::vector<std::string> traffic;
    for (const std::string& line : report.lines) {
        const auto fields = common::split(line, '\t');
        if (fields.size() <= field::id) continue;
        const std::string key = "g" + std::to_string(report.run) + "." + std::string(fields[field::id]);
        if (fields[field::kind] == "E") ended.insert(key);
        if (fields[field::kind] != "C" || fields.size() < field::count) continue;
        if (const auto entry = track_connection(key, parse_connection(fields))) traffic.push_back(*entry);
    }
    end_connections(ended, report.state_updated);
    if (traffic.empty()) return std::nullopt;
    return "traffic: " + common::join(traffic, "; ");
}

// Returns the connection's entry for the traffic note.
std::optional<std::string> tracked_connections::track_connection(const std::string& key,
                                                                 const tracked_connection& record) {
    const double now = world_.out.now();
    const auto [place, is_new] = table_.try_emplace(key, record);
    tracked_connection& connection = place->second;
    if (is_new) {
        connection.first_seen = connection.last_received = connection.last_sent = now;
        return std::nullopt;
    }

    const uint64_t received = growth(connection.totals.received, record.totals.received);
    const uint64_t sent = growth(connection.totals.sent, record.totals.sent);
    connection.seen = true;
    connection.totals = record.totals;
    connection.counts_known = record.counts_known;
    if (!record.outbound.empty()) connection.outbound = record.outbound;
    ++connection.passes;
    if (connection.counts_known && sent > 0) connection.last_sent = now;
    if (connection.counts_known && received > 0) note_reception(connection, now);

    if (!connection.reported) {
        report_if_long_lived(connection, now);
        return std::nullopt;
    }
    if (!connection.counts_known) return std::nullopt;

    const double silence = now - connection.last_received;
    if (key == state_.watched.key && !connection.stalled && silence >= kStallSeconds) {
        connection.stalled = true;
        world_.out.write_event_line(connection.identity.text + " received nothing for " + seconds_text(silence));
        write_diagnosis(connection.last_received, " so far");
    }
    return connection.identity.text + " in +" + std::to_string(received) + " B out +" + std::to_string(sent) + " B";
}

void tracked_connections::note_reception(tracked_connection& connection, double now) {
    ++connection.receiving_passes;
    if (connection.stalled) {
        world_.out.write_event_line(connection.identity.text + " receiving again after " +
                                    seconds_text(now - connection.last_received));
        write_diagnosis(connection.last_received, "");
        connection.stalled = false;
    }
    connection.last_received = now;
}

void tracked_connections::report_if_long_lived(tracked_connection& connection, double now) {
    const bool is_mostly_idle = connection.counts_known && 2 * connection.receiving_passes < connection.passes;
    if (now - connection.first_seen < kLongLivedSeconds || is_mostly_idle) return;
    connection.reported = true;
    world_.out.write_note("long-lived connection through the VPN: " + connection.identity.text + ", open since " +
                          clock_hms_text(static_cast<int64_t>(connection.first_seen)));
    copy_xray_lines(connection);
}

void tracked_connections::end_connections(const std::set<std::string>& ended, bool updated) {
    for (auto place = table_.begin(); place != table_.end();) {
        auto& [key, connection] = *place;
        connection.missing_passes = updated && !connection.seen ? connection.missing_passes + 1 : 0;
        const bool ends = ended.contains(key) || connection.missing_passes >= kMissingPassesUntilEnded;
        if (ends && connection.reported) report_end(key, connection);
        place = ends ? table_.erase(place) : std::next(place);
    }
}

void tracked_connections::report_end(const std::string& key, const tracked_connection& connection) {
    const double now = world_.out.now();
    std::string note =
        "connection ended: " + connection.identity.text + ", after " + lifetime_text(now - connection.first_seen);
    if (connection.counts_known) note += ", last data " + seconds_text(now - connection.last_received) + " before";
    world_.out.write_note(note);
    copy_xray_lines(connection);

    const bool went_unanswered =
        connection.counts_known && connection.last_sent - connection.last_received >= kUnansweredSeconds;
    if (key == state_.watched.key && went_unanswered) write_diagnosis(connection.last_received, "");
}

void tracked_connections::copy_xray_lines(const tracked_connection& connection) {
    for (const std::string& line : world_.followers.xray_lines_about(connection.identity.destination))
        world_.out.write_line(line);
}

void tracked_connections::write_diagnosis(double since, const std::string& qualifier) {
    const diagnosis_result result = diagnose_live({
        .now = world_.out.whole_seconds(),
        .since = static_cast<int64_t>(since),
        .history = &state_.history,
        .path_lines = world_.followers.path_lines(),
        .xray_lines = world_.followers.all_xray_lines_about(state_.watched.identity.destination),
        .china_address = kChinaAddress,
        .intl_address = kAbroadAddress,
        .server_count = static_cast<int>(state_.servers.size()),
        .hop_addresses = world_.followers.hop_addresses(),
        .wifi_signal = state_.wifi_signal,
        .traffic_scope = kRetransmissionScope,
    });
    std::string details;
    for (const std::string& line : result.lines) details += line + "\n";
    world_.out.write(details + world_.out.event_line("diagnosis" + qualifier + ": " + result.verdict));
}

}  // namespace trace
