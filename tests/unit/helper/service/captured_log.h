// Collects the library's log, verbose lines included, while it lives. Each starts with the full few lines of strangers
// that a service starts with.
#pragma once

#include <mutex>
#include <string>

#include "common/text.h"
#include "helper/service/library/log.h"
#include "helper/service/log.h"

class CapturedLog {
public:
    CapturedLog() {
        {
            helper::StrangersLines& lines = helper::strangers_lines();
            const std::lock_guard lock(lines.mutex);
            lines.thinning = {};
        }
        lumrel::lumrel_set_log_level(2);
        lumrel::set_log_sink([this](std::string_view line) {
            const std::lock_guard lock(mutex_);
            text_ += line;
        });
    }

    ~CapturedLog() {
        lumrel::set_log_sink({});
        lumrel::lumrel_set_log_level(0);
    }

    std::string text() const {
        const std::lock_guard lock(mutex_);
        return text_;
    }

    bool has(std::string_view part) const { return common::contains(text(), part); }

private:
    mutable std::mutex mutex_;
    std::string text_;
};
