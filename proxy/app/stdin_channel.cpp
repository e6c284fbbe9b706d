#include "proxy/app/stdin_channel.h"

#include <algorithm>

#include "common/text.h"
#include "proxy/base/log.h"
#include "proxy/base/state.h"
#include "proxy/platform/platform.h"

namespace drovel {
namespace {

constexpr size_t kLongestPiece = 1023;
constexpr std::chrono::milliseconds kPollInterval{250};
constexpr std::chrono::seconds kTrafficLogInterval{1};

void write_response_line(std::string_view line, const std::string& value) {
    write_standard_output("RESPONSE " + std::string(line) + " " + value + "\r\n");
}

void write_traffic_stats() {
    write_response_line("traffic_stats",
                        common::format("recv=%" PRIu64 " sent=%" PRIu64, stats.bytes_received, stats.bytes_sent));
}

const char* set_log_level(std::string_view parameter) {
    for (const LogLevel level : {LOG_ERROR, LOG_WARN, LOG_INTERMEDIATE, LOG_VERBOSE, LOG_YAP}) {
        if (!common::starts_with_ignoring_case(parameter, kLogLevelNames[level])) continue;
        log_level = level;
        return "ok";
    }
    return "invalid parameter";
}

}  // namespace

std::string StdinChannel::read_config_from_stdin() {
    std::string text;
    bool after_blank = false;
    while (const auto piece = read_piece()) {
        // The end of a long line may come as a piece of its own.
        const bool is_blank = (piece == "\n" || piece == "\r\n") && (text.empty() || text.ends_with('\n'));
        if (is_blank && after_blank) break;
        if (!is_blank) text += *piece;
        after_blank = is_blank;
    }
    return text;
}

bool StdinChannel::start_stdin_poll() {
    return poll_timer_.add(kPollInterval);
}

bool StdinChannel::has_piece() const {
    return input_.size() >= kLongestPiece || common::contains(input_.view(), "\n");
}

// A line with its line feed, or as much of it as fits. Waits for it; nothing at the end of input.
std::optional<std::string> StdinChannel::read_piece() {
    while (!has_piece()) {
        const std::string bytes = read_standard_input();
        if (bytes.empty()) break;
        input_.append(bytes);
    }
    if (input_.empty()) return std::nullopt;
    return input_.take(std::min(input_.view().find('\n'), kLongestPiece - 1) + 1);
}

void StdinChannel::poll() {
    if (!has_piece()) {
        const auto waiting = standard_input_waiting();
        if (!waiting) return stop();
        if (waiting != 0U) input_.append(read_standard_input());
        if (!stdin_blocking_ && !has_piece()) return;
    }
    const auto piece = read_piece();
    if (!piece) return stop();
    const std::string_view line = common::trim(*piece);
    if (line.empty()) return;
    if (const auto value = execute(line)) write_response_line(line, *value);
}

void StdinChannel::stop() {
    poll_timer_.remove();
    terminate_();
}

// The value to answer with, if any.
std::optional<std::string> StdinChannel::execute(std::string_view line) {
    if (line.starts_with("quit") || line.starts_with("term")) {
        stop();
        return std::nullopt;
    }
    if (line.starts_with("run")) {
        stdin_blocking_ = false;
        return "ok";
    }
    if (line.starts_with("traffic_received")) return std::to_string(stats.bytes_received);
    if (line.starts_with("traffic_sent")) return std::to_string(stats.bytes_sent);
    if (common::consume(line, "traffic_log")) return switch_traffic_log(common::trim(line));
    if (common::consume(line, "set_log_level")) return set_log_level(common::trim(line));
    return "invalid command";
}

const char* StdinChannel::switch_traffic_log(std::string_view parameter) {
    if (common::starts_with_ignoring_case(parameter, "on")) {
        return traffic_timer_.emplace(write_traffic_stats, Timer::repeating).add(kTrafficLogInterval) ? "ok" : "failed";
    }
    if (!common::starts_with_ignoring_case(parameter, "off")) return "invalid parameter";
    traffic_timer_.reset();
    return "ok";
}

}  // namespace drovel
