// One row of the path tracer's hop tables: "   4   10%      13      11      20  10.0.0.1".
#pragma once

#include <optional>
#include <string_view>

#include "gui/trace/text/scan.h"

namespace trace {

struct answering_hop {
    int number = 0;
    std::string_view router;  // empty when the row names none
};

// Nothing for a hop that never answered, and for the table's other lines.
inline std::optional<answering_hop> parse_hop_row(std::string_view row) {
    enum column : size_t { hop, lost, average, best, worst, answered_by };
    const auto cells = common::words(row, " ");
    if (cells.size() <= answered_by || !is_digit_text(cells[hop]) || !cells[lost].ends_with('%')) return std::nullopt;
    if (cells[average] == "-") return std::nullopt;
    return answering_hop{leading_integer(cells[hop]), cells[answered_by] == "-" ? "" : cells[answered_by]};
}

}  // namespace trace
