// Follows one engine's log through growth, replacement and truncation, and hands on its new lines.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "gui/trace/probes/log_file.h"

namespace trace {

// The trace's copy of drovel's log.
struct log_copy {
    HANDLE file = nullptr;      // null when no copy is kept
    bool with_backlog = false;  // also the lines that were there before the first step
};

class log_follower {
public:
    using line_handler = std::function<void(std::string_view line)>;

    explicit log_follower(std::wstring path, log_copy copy = {}) : path_(std::move(path)), copy_(copy) {}

    // Reads what has been appended. Failures are silent, and the next step tries again.
    void step(double now, const line_handler& handle);

private:
    void close_if_replaced(double now);
    bool open(double now);

    std::wstring path_;
    log_copy copy_;
    log_file file_;
    file_identity identity_;
    double identity_checked_at_ = 0;
    bool opened_before_ = false;
};

}  // namespace trace
