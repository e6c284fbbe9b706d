#include "gui/trace/probes/xray_log_history.h"

#include <algorithm>

#include "gui/trace/text/scan.h"
#include "gui/trace/text/xray_line.h"

namespace trace {
namespace {

constexpr size_t kLinesPerHistory = 100;
constexpr size_t kRecentLines = 40;
constexpr size_t kLinesShown = 3;
constexpr int kLinesBetweenPrunings = 5000;
constexpr double kSessionLifeSeconds = 1800;
constexpr double kDestinationLifeSeconds = 3600;

template <typename Predicate>
size_t run_length(std::string_view text, Predicate belongs) {
    return std::ranges::find_if_not(text, belongs) - text.begin();
}

// The host:port that the text begins with; empty when there is none.
std::string_view leading_endpoint(std::string_view text) {
    const auto in_name = [](char c) { return common::is_letter(c) || common::is_digit(c) || c == '.' || c == '-'; };
    const size_t host = text.starts_with('[') && contains(text, "]") ? text.find(']') + 1 : run_length(text, in_name);
    std::string_view rest = text.substr(host);
    const size_t digits = host > 0 && consume(rest, ":") ? run_length(rest, common::is_digit) : 0;
    return digits > 0 ? text.substr(0, host + 1 + digits) : "";
}

std::vector<std::string> destination_keys(std::string_view line) {
    std::vector<std::string> keys;
    for (const std::string_view protocol : {"tcp:", "udp:"}) {
        for (auto rest = after(line, protocol); rest; rest = after(*rest, protocol)) {
            const std::string_view endpoint = leading_endpoint(*rest);
            if (!endpoint.empty()) keys.push_back(std::string(protocol).append(endpoint));
        }
    }
    return keys;
}

}  // namespace

void xray_log_history::history::add(std::string_view line, double now) {
    lines.emplace_back(line);
    if (lines.size() > kLinesPerHistory) lines.pop_front();
    updated_at = now;
}

void xray_log_history::parse_line(std::string_view line, double now) {
    line = line.substr(0, kLongestLine);
    const std::string id(xray_connection_id(line));
    if (contains_any(line, {"send packet to ", "writing back UDP response with "}) && !id.empty()) {
        udp_activity_[id] = now;
    }
    if (is_xray_traffic_line(line)) return;

    for (const std::string& key : destination_keys(line)) destinations_[key].add(line, now);
    if (!id.empty()) sessions_[id].add(line, now);
    if (++lines_since_pruning_ == kLinesBetweenPrunings) prune(now);
}

std::vector<std::string> xray_log_history::lines_about(const std::string& destination,
                                                       const std::string& session_id) const {
    std::vector<std::string> lines = last_lines(destinations_, destination, kRecentLines);
    std::erase_if(lines, [](const std::string& line) {
        return !contains_any(line, {"Connect request", "UDP connection", "accepted"});
    });
    if (lines.size() > kLinesShown) lines.erase(lines.begin(), lines.end() - kLinesShown);
    std::ranges::move(last_lines(sessions_, given_or_found(session_id, destination), kLinesShown),
                      std::back_inserter(lines));

    const std::string indent = "    xray: ";
    if (lines.empty()) return {indent + "no lines about " + destination + " in its log"};
    std::vector<std::string> shown;
    for (auto line = lines.begin(); line != lines.end(); ++line) {
        if (std::find(lines.begin(), line, *line) == line)
            shown.push_back(indent + std::string(drop_first_word(*line)));
    }
    return shown;
}

std::vector<std::string> xray_log_history::all_lines_about(const std::string& destination,
                                                           const std::string& session_id) const {
    std::vector<std::string> lines = last_lines(destinations_, destination);
    std::ranges::move(last_lines(sessions_, given_or_found(session_id, destination)), std::back_inserter(lines));
    return lines;
}

std::string xray_log_history::outbound_of(const std::string& destination, const std::string& session_id) const {
    const std::vector<std::string> accesses = last_lines(destinations_, destination);
    for (auto line = accesses.rbegin(); line != accesses.rend(); ++line) {
        const std::string_view route = before(after(*line, " accepted " + destination + " [").value_or(""), "]");
        if (const auto outbound = split_xray_route(route).outbound; !outbound.empty()) return std::string(outbound);
    }
    const std::vector<std::string> session = last_lines(sessions_, session_id);
    for (auto line = session.rbegin(); line != session.rend(); ++line) {
        if (const auto detour = after(*line, "taking detour [")) return std::string(before(*detour, "]"));
    }
    return "";
}

std::string xray_log_history::session_id_for(const std::string& destination) const {
    const std::vector<std::string> lines = last_lines(destinations_, destination, kRecentLines);
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
        if (const std::string_view id = xray_connection_id(*line); !id.empty()) return std::string(id);
    }
    return "";
}

std::vector<std::string> xray_log_history::last_lines(const histories& table, const std::string& key, size_t count) {
    const auto found = table.find(key);
    if (found == table.end()) return {};
    const std::deque<std::string>& lines = found->second.lines;
    return {lines.end() - std::min(count, lines.size()), lines.end()};
}

std::string xray_log_history::given_or_found(const std::string& session_id, const std::string& destination) const {
    return session_id.empty() ? session_id_for(destination) : session_id;
}

void xray_log_history::prune(double now) {
    lines_since_pruning_ = 0;
    std::erase_if(udp_activity_, [&](const auto& entry) { return now - entry.second > kSessionLifeSeconds; });
    std::erase_if(sessions_, [&](const auto& entry) {
        return now - entry.second.updated_at > kSessionLifeSeconds && !udp_activity_.contains(entry.first);
    });
    std::erase_if(destinations_,
                  [&](const auto& entry) { return now - entry.second.updated_at > kDestinationLifeSeconds; });
}

}  // namespace trace
