// The API client's log lines by level, formatted as UTF-8.
#pragma once

#include <cstdarg>

#include "common/format.h"
#include "gui/runtime/api_log_delegate.h"

class ApiLog {
public:
    // Without a delegate nothing is logged.
    explicit ApiLog(APIServerLogDelegate* delegate) : delegate_(delegate) {}

    APIServerLogDelegate* delegate() const { return delegate_; }
    bool wants_raw() const { return delegate_ && delegate_->should_log(kLogRawTransmission); }

    VELQUIN_PRINTF(2, 3) void failure(const char* pattern, ...) const;
    VELQUIN_PRINTF(2, 3) void progress(const char* pattern, ...) const;
    VELQUIN_PRINTF(2, 3) void always(const char* pattern, ...) const;
    VELQUIN_PRINTF(2, 3) void raw(const char* pattern, ...) const;

private:
    void write(APILogLevel level, const char* pattern, va_list arguments) const;

    APIServerLogDelegate* delegate_;
};
