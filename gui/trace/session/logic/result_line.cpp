#include "gui/trace/session/logic/result_line.h"

#include <algorithm>
#include <utility>

#include "gui/trace/session/logic/probe_labels.h"

namespace trace {
namespace {

constexpr char kSilentlyOpen[] = "open";

// A SOCKS probe's result as a time or a failure, like those of the other probes.
std::string_view plain_remote_result(std::string_view result) {
    if (result == kSilentlyOpen) return "0";
    if (result.starts_with("closed:")) return kNoAnswer;
    consume(result, "data:");
    return result;
}

}  // namespace

std::string combine_probe_results(const std::vector<std::string>& results) {
    double sum = 0;
    int count = 0;
    for (const std::string& result : results) {
        if (const auto time = milliseconds_of(result)) {
            sum += *time;
            ++count;
        }
    }
    if (count > 0) return round_ms_text(sum / count);
    const bool all_failed = std::ranges::all_of(results, [](const std::string& result) { return result == kNoAnswer; });
    return all_failed && !results.empty() ? kNoAnswer : kNoNewResult;
}

void result_line::write_results_line() {
    const std::string clock = world_.out.clock();

    if (const std::string router = world_.probes.ping_address(label::kRouter); !router.empty()) {
        minute_.count_router_result(add_stream(label::kRouter, router));
    }
    if (!state_.servers.empty()) add_server_pings();
    add_stream(label::kChina, kChinaAddress);
    add_stream(label::kAbroad, kAbroadAddress);
    if (state_.tun_probe_started) add_stream(label::kTunnel, kTunnelEndpoint);
    if (!world_.probes.ping_address(label::kRemotePing).empty()) add_remote_ping();
    if (!state_.tun_probe_started) show(label::kTunnel, state_.connection.is_connected() ? "off" : "down");

    add_new_connection();
    add_remote_connect();
    for (size_t index = 0; index < state_.servers.size(); ++index) add_connect(index);

    world_.out.write(clock + std::exchange(fields_, {}) + "\n" + std::exchange(queued_lines_, {}));
}

std::string result_line::add_stream(const std::string& name, const std::string& target) {
    const std::string value = streams_.latest_result(name, minute_);
    remember(name, value);
    track(name, value, target);
    show(name, value);
    return value;
}

void result_line::add_server_pings() {
    std::vector<std::string> values;
    for (const probe_target& server : state_.servers) {
        values.push_back(streams_.standing_result(server.label, add_stream(server.label, server.address)));
    }
    add_summary(label::kAllServers, combine_probe_results(values));
}

// Many servers never answer pings: only one that has answered can stop answering.
void result_line::add_remote_ping() {
    const std::string value = streams_.latest_result(label::kRemotePing, minute_);
    if (milliseconds_of(value)) state_.watched.ping_answered = true;
    if (state_.watched.ping_answered) track(label::kRemotePing, value, state_.watched.identity.remote.host);
    remember(label::kRemotePing, value);
    show(label::kRemotePing, value);
}

void result_line::add_new_connection() {
    const auto result = take_result(label::kNewConnection);
    if (!result) return;
    track(label::kNewConnection, *result, kTunnelEndpoint);
    minute_.count_minute_result(label::kNewConnection, *result);
    remember(label::kNewConnection, *result);
    show(label::kNewConnection, *result);
}

void result_line::add_remote_connect() {
    const auto result = take_result(label::kRemoteConnect);
    if (!result) return;
    const endpoint& remote = state_.watched.identity.remote;
    track(label::kRemoteConnect, plain_remote_result(*result), remote.host + ":" + std::to_string(remote.port));
    if (*result != kSilentlyOpen) minute_.count_minute_result(label::kRemoteConnect, plain_remote_result(*result));
    remember(label::kRemoteConnect, *result);
    show(label::kRemoteConnect, *result);
}

void result_line::add_connect(size_t index) {
    const std::string name = label::connect(index);
    const auto result = take_result(name);
    if (!result) return;
    const probe_target& server = state_.servers[index];
    track(name, *result, server.address + ":" + std::to_string(server.port));
    minute_.count_minute_result(name, *result);
    show(name, *result);

    if (slot_.awaited == 0) return;
    if (*result == kRefused) slot_.any_refused = true;
    if (milliseconds_of(*result)) slot_.times.push_back(*result);
    if (--slot_.awaited > 0) return;
    const std::string failure = slot_.any_refused ? kRefused : kNoAnswer;
    add_summary(label::kAllConnects, slot_.times.empty() ? failure : combine_probe_results(slot_.times));
}

void result_line::add_summary(const std::string& name, const std::string& value) {
    remember(name, value);
    track(name, value, "(all " + std::to_string(state_.servers.size()) + " addresses)");
    minute_.count_minute_result(name, value);
    show(name, value);
}

std::optional<std::string> result_line::take_result(const std::string& name) {
    std::optional<std::string> result = world_.probes.take_result(name);
    if (result && result->empty()) result = kNoAnswer;
    return result;
}

void result_line::show(const std::string& name, const std::string& value) {
    fields_ += " " + name + "=" + value;
}

void result_line::remember(const std::string& name, const std::string& value) {
    probe_history_add(state_.history, name, world_.out.whole_seconds(), value);
}

// One silent address among several is only context.
void result_line::track(const std::string& name, std::string_view value, const std::string& target) {
    const auto change = answering_.track_answering(name, value, target, world_.out.whole_seconds());
    if (!change) return;
    queued_lines_ += label::is_of_one_address(name) ? world_.out.note_line(*change) : world_.out.event_line(*change);
}

}  // namespace trace
