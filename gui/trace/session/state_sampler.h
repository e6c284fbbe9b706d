// Reads the current connection's state, which means asking the helper service and so may take long.
#pragma once

#include "gui/trace/session/logic/connection_snapshot.h"

class Connection;
class ConnectionController;

namespace trace {

class state_sampler {
public:
    state_sample sample_state();

private:
    connection_snapshot take_connection_snapshot(const Connection& connection, const ConnectionController* controller);
    std::string endpoints_text(const Connection& connection, const ConnectionController* controller);

    // The helper is asked for the endpoints once each time a connection comes up.
    std::wstring connection_id_;
    std::string fetched_endpoints_;
    bool has_fetched_ = false;
};

}  // namespace trace
