// Reads from the path tracer's lines where on the way to the server packets begin to get lost.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "gui/trace/text/figures.h"
#include "gui/trace/text/time_of_day.h"

namespace trace {

// What stands in place of the hop at which a loss begins.
inline constexpr int kNoLoss = 0;
inline constexpr int kLossAtServerOnly = -1;

struct path_loss_summary {
    int hop2_loss = kUnmeasured;
    int dest_loss = kUnmeasured;
    size_t line_count = 0;
    int loss_hop = kNoLoss;
    int last_good_hop = 0;  // the highest answering hop in front of the loss
};

// The loss percentage of an item such as "4:11/10%".
int path_cell_loss(std::string_view item);

// Reads the lines written during `span`, or the last line when there are none.
path_loss_summary summarize_path_lines(std::span<const std::string> lines, day_span span);

}  // namespace trace
