// Checks that the installed program can run on itself, without a service or a client.
#pragma once

#include <cstdarg>
#include <cstdio>

#include "common/format.h"

namespace helper {

bool framing_selftest();
bool ownership_selftest();

class SelftestTally {
public:
    // Prints "FAIL: " and the text unless the case passed.
    VELQUIN_PRINTF(3, 4) void expect(bool passed, const char* pattern, ...) {
        if (passed) return;
        ++failures_;
        va_list arguments;
        va_start(arguments, pattern);
        std::printf("FAIL: %s\n", common::vformat(pattern, arguments).c_str());
        va_end(arguments);
    }

    bool conclude(const char* subject) const {
        if (failures_ == 0) {
            std::printf("%s selftest: all cases passed\n", subject);
        } else {
            std::printf("%s selftest: %d failure(s)\n", subject, failures_);
        }
        return failures_ == 0;
    }

private:
    int failures_ = 0;
};

}  // namespace helper
