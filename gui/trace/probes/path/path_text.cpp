#include "gui/trace/probes/path/path_text.h"

#include "common/format.h"
#include "common/text.h"
#include "gui/trace/text/figures.h"

namespace trace {
namespace {

using common::format;

constexpr char kRemarkIndent[] = "          ";

std::string format_ms(double milliseconds) {
    return milliseconds < 10 ? one_decimal_text(milliseconds) : no_decimal_text(milliseconds);
}

std::string average_text(const hop_stats& hop) {
    return hop.answers > 0 ? format_ms(hop.rtt_sum_ms / hop.answers) : "-";
}

std::string loss_text(const hop_stats& hop) {
    return std::to_string(percentage(hop.lost, hop.sent)) + "%";
}

std::string hop_cell(const hop_stats& hop) {
    return average_text(hop) + (hop.answers > 0 && hop.lost > 0 ? "/" + loss_text(hop) : "");
}

std::string format_hop_row(const std::string& label, const hop_stats& hop, const std::string& answered_by) {
    const auto time = [&](double milliseconds) { return hop.answers > 0 ? format_ms(milliseconds) : "-"; };
    return format("    %4s %5s %7s %7s %7s  %s", label.c_str(), loss_text(hop).c_str(), average_text(hop).c_str(),
                  time(hop.best_ms).c_str(), time(hop.worst_ms).c_str(), answered_by.c_str());
}

void add_hop_rows(const path_window& window, std::vector<std::string>& rows) {
    const int last = window.highest_answered_hop();
    for (int number = 1; number <= last; ++number) {
        const hop_stats& hop = window.hops[number];
        const std::string router =
            (hop.answered_by.empty() ? "-" : hop.answered_by) + (hop.changed ? " (and others)" : "");
        if (hop.sent > 0) rows.push_back(format_hop_row(std::to_string(number), hop, router));
    }
    if (last == 0) {
        rows.push_back(format("%sno hop answered", kRemarkIndent));
    } else if (last < window.highest_hop && window.destination.answers == 0) {
        rows.push_back(format("%sno answers beyond hop %d", kRemarkIndent, last));
    }
}

std::vector<std::string> address_items(const path_window& window, std::span<const path_target> targets) {
    std::vector<std::string> items;
    for (size_t index = 0; index < targets.size(); ++index) {
        const hop_stats& probes = window.targets[index];
        if (!targets[index].answered) {
            items.push_back(targets[index].text + " never answered an echo");
        } else if (probes.sent > 0) {
            items.push_back(targets[index].text + " " + loss_text(probes) + " lost" +
                            (probes.answers > 0 ? ", avg " + average_text(probes) : ""));
        }
    }
    return items;
}

}  // namespace

std::string path_line(const path_window& window, size_t target_count) {
    std::string line = format("path %zu addr:", target_count);
    for (int hop = 1, last = window.highest_answered_hop(); hop <= last; ++hop) {
        if (window.hops[hop].sent > 0) line += format(" %d:", hop) + hop_cell(window.hops[hop]);
    }
    return line + " dst:" + (window.destination.sent == 0 ? "none" : hop_cell(window.destination));
}

std::string hop_table(const path_window& window, const std::string& title, std::span<const path_target> targets,
                      double now) {
    std::vector<std::string> rows{
        format("# path: %s, %zu addresses, %.0f s:", title.c_str(), targets.size(), now - window.started_at),
        "     hop  lost     avg    best   worst  answered by"};
    add_hop_rows(window, rows);
    if (window.destination.sent > 0) rows.push_back(format_hop_row("dst", window.destination, "the server"));
    if (const auto items = address_items(window, targets); !items.empty()) {
        rows.push_back(format("%sby address: ", kRemarkIndent) + common::join(items, "; "));
    }
    return common::join(rows, "\n");
}

}  // namespace trace
