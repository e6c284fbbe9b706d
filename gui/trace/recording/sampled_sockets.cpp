#include "gui/trace/recording/sampled_sockets.h"

#include <tuple>

namespace trace {
namespace {

std::string key_of(const socket_sample& sample) {
    const std::string local = endpoint_text(sample.local_address, sample.local_port) + "|";
    const std::string ends =
        sample.udp ? "u|" + local : "t|" + local + endpoint_text(sample.remote_address, sample.remote_port) + "|";
    return ends + std::to_string(sample.pid);
}

auto changing_fields(const socket_sample& sample) {
    return std::tie(sample.established, sample.adapter, sample.process_path, sample.has_stats, sample.bytes_in,
                    sample.bytes_out);
}

}  // namespace

void sampled_sockets::record_socket(double now, socket_sample sample) {
    const auto [entry, is_new] = sockets_.try_emplace(key_of(sample));
    entry->second.last_round = round_;
    socket_sample& stored = entry->second.sample;
    if (!sample.has_stats) {
        sample.has_stats = stored.has_stats;
        sample.bytes_in = stored.bytes_in;
        sample.bytes_out = stored.bytes_out;
    }
    if (!is_new && changing_fields(sample) == changing_fields(stored)) return;

    sample.sample_id = is_new ? next_sample_id_++ : stored.sample_id;
    sample.at_start = is_new ? round_ == 0 : stored.at_start;
    sample.baseline = sample.at_start && sample.has_stats && !stored.has_stats;
    model_.socket_seen(now, sample);
    stored = std::move(sample);
    stored.baseline = false;
}

void sampled_sockets::end_round(double now) {
    const auto is_gone = [&](const auto& entry) { return entry.second.last_round != round_; };
    for (const auto& entry : sockets_) {
        if (is_gone(entry)) model_.socket_gone(now, entry.second.sample);
    }
    std::erase_if(sockets_, is_gone);
    ++round_;
}

}  // namespace trace
