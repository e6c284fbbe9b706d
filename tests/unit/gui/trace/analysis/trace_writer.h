// Composes a trace's text second by second. Its clock starts shortly before midnight, so every trace runs across it.
#pragma once

#include <string>

#include "gui/trace/text/time_of_day.h"

namespace test {

class TraceWriter {
public:
    // Connected, and settled by 23:59:50.
    explicit TraceWriter(const std::string& connection = "\"Tokyo\" xray connected") {
        raw("=== Connectivity trace started 2024-03-05 23:59:45 +0100 ===").raw("# trace format: 3");
        line("# connection: " + connection).wait(5);
    }

    TraceWriter& raw(const std::string& line) {
        text_ += line + "\n";
        return *this;
    }

    TraceWriter& line(const std::string& rest) { return raw(trace::time_of_day_text(second_) + ".000 " + rest); }

    TraceWriter& wait(int seconds) {
        second_ += seconds;
        return *this;
    }

    // One line a second.
    TraceWriter& repeat(int seconds, const std::string& rest) {
        while (seconds-- > 0) line(rest).wait(1);
        return *this;
    }

    const std::string& text() const { return text_; }

private:
    std::string text_;
    int second_ = -15;
};

}  // namespace test
