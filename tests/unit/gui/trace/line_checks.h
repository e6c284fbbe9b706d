// Looks for texts among the lines of a trace or a report.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/text.h"

namespace test {

using Lines = std::vector<std::string>;

inline Lines lines_with(const Lines& lines, std::string_view piece) {
    Lines found;
    std::ranges::copy_if(lines, std::back_inserter(found),
                         [&](const std::string& line) { return common::contains(line, piece); });
    return found;
}

inline testing::AssertionResult has_line_with(const Lines& lines, std::string_view piece) {
    if (!lines_with(lines, piece).empty()) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "no line holds '" << piece << "':\n" << common::join(lines, "\n");
}

}  // namespace test
