// Keeps libcurl's handles, and with them their open connections, for the next transfers.
#pragma once

#include <curl/curl.h>

#include <deque>
#include <memory>
#include <mutex>

#include "common/owner.h"
#include "gui/runtime/dispatch_timer.h"

class EasyHandlePool {
public:
    // The first use starts libcurl. Never destroyed, because a transfer may outlive main.
    static EasyHandlePool& instance();

    // A handle with default options. Ends the program when none can be made.
    CURL* acquire();
    void release(CURL* handle);

    // Closes the idle handles, and trims no more.
    void stop();

private:
    EasyHandlePool();

    void trim_to(size_t count);

    std::mutex mutex_;
    std::deque<common::Pointer<CURL, curl_easy_cleanup>> idle_;  // the most recently returned last
    std::shared_ptr<dispatch_source_timer> reaper_;              // null once stopped
};

inline void release_easy_handle(CURL* handle) {
    EasyHandlePool::instance().release(handle);
}

using EasyHandle = common::Pointer<CURL, release_easy_handle>;
