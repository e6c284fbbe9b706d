// Watches an engine's access log for the VPN's own connections coming back, and posts "ProxyLoopDetected" once.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "gui/runtime/proxy_loop.h"

// Any thread may call anything, but not under the log lock.
class ProxyLoopWatch : public std::enable_shared_from_this<ProxyLoopWatch> {
public:
    // `remotes` lists "host:port" items between commas. Names among them are looked up in the background.
    void learn_addresses(std::string_view remotes);

    void inspect(std::string_view line);

private:
    void add_server(const std::string& address);
    void look_up_server(const std::string& host);

    std::mutex mutex_;
    ProxyLoopState state_;
};
