// Catches what drovel logs during a test.
#pragma once

#include <gtest/gtest.h>

#include "proxy/base/log.h"
#include "proxy/platform/platform.h"

class CapturedLog {
public:
    explicit CapturedLog(drovel::LogLevel level = drovel::LOG_ERROR) : previous_(drovel::log_level.exchange(level)) {
        EXPECT_TRUE(drovel::open_log_file(kPath));
    }
    ~CapturedLog() {
        drovel::close_log_file();
        drovel::log_level = previous_;
    }

    std::string text() const { return *drovel::file_read_all(drovel::file_open(kPath, drovel::FileMode::read)); }
    bool holds(std::string_view part) const { return text().find(part) != std::string::npos; }

private:
    static constexpr char kPath[] = "captured.log";

    drovel::LogLevel previous_;
};
