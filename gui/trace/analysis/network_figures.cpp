#include "gui/trace/analysis/network_figures.h"

#include <algorithm>

namespace trace {
namespace {

constexpr double kSlowMs = 100;

// An address that misses this many echoes in a row is down, which is not the same as losing packets.
constexpr int kMissesWhenDown = 5;

probe_tally tally_addresses(const trace_part& part) {
    probe_tally tally;
    std::vector<int> misses;
    const auto end_run = [&](int& run) {
        if (run < kMissesWhenDown) {
            tally.lost += run;
            tally.echoes += run;
        }
        run = 0;
    };
    for (const probe_sample& sample : part.samples) {
        if (!sample.counted || sample.srv.lost()) continue;
        misses.resize(std::max(misses.size(), sample.servers.size()));
        for (size_t index = 0; index < sample.servers.size(); ++index) {
            misses[index] += sample.servers[index].lost();
            if (!sample.servers[index].answered()) continue;
            end_run(misses[index]);
            ++tally.echoes;
        }
    }
    std::ranges::for_each(misses, end_run);
    return tally;
}

}  // namespace

network_figures measure_network(const trace_part& part) {
    network_figures figures{.addresses = tally_addresses(part)};
    for (const probe_sample& sample : part.samples) {
        if (!sample.counted) continue;
        figures.router.add_if_measured(sample.gw);
        figures.router_slow_answers += sample.gw.ms >= kSlowMs;
        figures.router_highest_ms = std::max(figures.router_highest_ms, sample.gw.ms);
        figures.abroad.add_if_measured(sample.intl);
        figures.china.add_if_measured(sample.cn);
    }
    return figures;
}

}  // namespace trace
