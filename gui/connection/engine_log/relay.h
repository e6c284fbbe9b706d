// Copies a running engine's log into the program's, and picks out the lines that call for a reaction.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "gui/connection/file/options.h"

class ProxyLoopWatch;

enum class EngineEvent {
    connection_reset,   // OpenVPN lost its server
    options_pushed,     // OpenVPN negotiated its addresses, routes and DNS
    dns_timeout,        // drovel's name servers do not answer
    redirector_failed,  // drovel no longer captures traffic
};

// Follows the log for as long as it lives.
class EngineLogRelay {
public:
    // Called under the log lock: it may only queue work.
    using Listener = std::function<void(EngineEvent)>;

    // `loop_watch` is needed for Xray only.
    EngineLogRelay(std::wstring path, ConnectionType type, const ConnectionOptions& options,
                   std::shared_ptr<ProxyLoopWatch> loop_watch, const Listener& listener);
    EngineLogRelay(const EngineLogRelay&) = delete;
    EngineLogRelay& operator=(const EngineLogRelay&) = delete;
    ~EngineLogRelay();

private:
    const std::wstring path_;
    const ConnectionType type_;
};
