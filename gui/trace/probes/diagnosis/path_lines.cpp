#include "gui/trace/probes/diagnosis/path_lines.h"

#include <algorithm>
#include <map>

#include "gui/trace/text/scan.h"

namespace trace {
namespace {

constexpr int kLeastLossWorthNaming = 5;

struct loss_average {
    int sum = 0;
    int count = 0;
    bool answered = false;

    void add(int loss) {
        sum += loss;
        ++count;
    }
    int value() const { return count > 0 ? sum / count : kUnmeasured; }
};

struct path_losses {
    std::map<int, loss_average> hops;
    loss_average destination;
};

// Returns the line's last hop.
int read_items(std::string_view line, path_losses& losses) {
    int last_hop = 0;
    for (const std::string_view item : common::words(after(line, " addr:").value_or(""), " \t")) {
        const std::string_view key = before(item, ":");
        const auto cell = after(item, ":");
        if (!cell || item == "dst:none") continue;
        if (key == "dst") {
            losses.destination.add(path_cell_loss(item));
        } else if (is_digit_text(key)) {
            last_hop = leading_integer(key);
            losses.hops[last_hop].add(path_cell_loss(item));
            losses.hops[last_hop].answered |= cell != "-";
        }
    }
    return last_hop;
}

// Keeps only the hops that ever answered. A line that ended in front of one of them lost everything there.
path_losses read_losses(std::span<const std::string_view> lines) {
    path_losses losses;
    std::vector<int> last_hops;
    for (const std::string_view line : lines) last_hops.push_back(read_items(line, losses));
    std::erase_if(losses.hops, [](const auto& hop) { return hop.first == 0 || !hop.second.answered; });
    for (const int last_hop : last_hops) {
        for (auto hop = losses.hops.upper_bound(last_hop); hop != losses.hops.end(); ++hop) hop->second.add(100);
    }
    return losses;
}

}  // namespace

int path_cell_loss(std::string_view item) {
    const std::string_view cell = after(item, ":").value_or(item);
    if (cell == "-") return 100;
    return cell.ends_with('%') ? leading_percentage(after(cell, "/").value_or("")) : 0;
}

path_loss_summary summarize_path_lines(std::span<const std::string> lines, day_span span) {
    std::vector<std::string_view> selected;
    std::ranges::copy_if(lines, std::back_inserter(selected),
                         [&](const std::string& line) { return span.holds(parse_clock(line)); });
    if (selected.empty() && !lines.empty()) selected.push_back(lines.back());

    path_losses losses = read_losses(selected);
    path_loss_summary summary{.dest_loss = losses.destination.value(), .line_count = selected.size()};
    if (losses.hops.contains(2)) summary.hop2_loss = losses.hops[2].value();
    if (summary.dest_loss < kLeastLossWorthNaming) return summary;

    summary.loss_hop = kLossAtServerOnly;
    const int threshold = std::max(2, summary.dest_loss / 2);
    for (auto hop = losses.hops.rbegin(); hop != losses.hops.rend() && summary.last_good_hop == 0; ++hop) {
        (hop->second.value() < threshold ? summary.last_good_hop : summary.loss_hop) = hop->first;
    }
    return summary;
}

}  // namespace trace
