#include "gui/trace/analysis/path_verdict.h"

#include <algorithm>

namespace trace {
namespace {

constexpr int kSecondsBehindPathLine = 15;
constexpr int kOutagePercent = 90;
constexpr int kLossyPercent = 10;
constexpr int kLeastLossToLocate = 5;

using path_samples = std::vector<const path_sample*>;

struct hop_loss {
    int hop = 0;
    int percent = 0;
};

// The lines from undisturbed times; of those the lossy ones, when there are any.
path_samples samples_to_judge(const trace_part& part) {
    std::vector<bool> is_bad(kSecondsPerDay);
    for (const probe_sample& sample : part.samples) {
        if (!sample.counted || sample.srv.lost()) is_bad[sample.time % kSecondsPerDay] = true;
    }
    const auto is_disturbed = [&](int time) {
        for (int back = 0; back < kSecondsBehindPathLine; ++back) {
            if (is_bad[(time - back + kSecondsPerDay) % kSecondsPerDay]) return true;
        }
        return false;
    };
    path_samples usable, lossy;
    for (const path_sample& sample : part.path_samples) {
        if (!sample.vpn_up || sample.dst_loss < 0 || sample.dst_loss >= kOutagePercent || is_disturbed(sample.time))
            continue;
        usable.push_back(&sample);
        if (sample.dst_loss >= kLossyPercent) lossy.push_back(&sample);
    }
    return lossy.empty() ? usable : lossy;
}

// Of the hops that ever answered, in order. A line that ends in front of a hop lost everything there.
std::vector<hop_loss> average_hop_losses(const path_samples& samples) {
    struct hop_total {
        int64_t sum = 0;
        int64_t count = 0;
        int64_t lines_ending_here = 0;
        bool answered = false;
    };
    std::map<int, hop_total> totals;
    int64_t lines_ended = 0;
    for (const path_sample* sample : samples) {
        for (const auto& [hop, loss] : sample->hop_loss) {
            hop_total& total = totals[hop];
            total.sum += loss == kUnmeasured ? 100 : loss;
            ++total.count;
            total.answered |= loss != kUnmeasured;
        }
        ++(sample->hop_loss.empty() ? lines_ended : totals[sample->hop_loss.rbegin()->first].lines_ending_here);
    }
    std::vector<hop_loss> losses;
    for (const auto& [hop, total] : totals) {
        if (total.answered)
            losses.push_back({hop, static_cast<int>((total.sum + 100 * lines_ended) / (total.count + lines_ended))});
        lines_ended += total.lines_ending_here;
    }
    return losses;
}

// The index of the first hop of the lossy run that reaches the last hop; the number of hops when there is no run.
size_t start_of_lossy_run(const std::vector<hop_loss>& hops, int threshold) {
    size_t start = hops.size();
    for (size_t index = hops.size(); index-- > 0;) {
        if (hops[index].percent >= threshold) {
            start = index;
            continue;
        }
        // One hop that loses a little less does not break the run.
        const bool bridged = start < hops.size() && index > 0 && hops[index].percent * 2 >= threshold &&
                             hops[index - 1].percent >= threshold;
        if (!bridged) break;
    }
    return start;
}

}  // namespace

path_verdict judge_path(const trace_part& part) {
    const path_samples samples = samples_to_judge(part);
    if (samples.empty()) return {};
    int64_t sum = 0;
    for (const path_sample* sample : samples) sum += sample->dst_loss;
    path_verdict verdict{static_cast<int>(samples.size()), static_cast<int>(sum / std::ssize(samples))};
    if (verdict.dst_loss < kLeastLossToLocate) return verdict;

    const std::vector<hop_loss> hops = average_hop_losses(samples);
    const auto run = hops.begin() + start_of_lossy_run(hops, std::max(2, verdict.dst_loss / 2));
    verdict.lossy_from = verdict.loss_start = run == hops.end() ? -1 : run->hop;
    if (verdict.lossy_from <= 0) return verdict;
    const auto is_like_server = [&](const hop_loss& hop) { return hop.percent <= verdict.dst_loss * 2 + 10; };
    verdict.loss_start = std::find_if(run, hops.end() - 1, is_like_server)->hop;
    return verdict;
}

}  // namespace trace
