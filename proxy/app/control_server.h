// The HTTP server on loopback: the counters, the way to stop drovel, and the files of the -w folder.
#pragma once

#include <event2/http.h>

#include <functional>
#include <string>

#include "common/owner.h"
#include "proxy/inbound/accept_rest.h"
#include "proxy/inbound/listener_switch.h"

namespace drovel {

class ControlServer {
public:
    ControlServer(std::string folder, std::function<void()> terminate)
        : folder_(std::move(folder)), terminate_(std::move(terminate)) {}

    // Logs why it fails.
    bool start();

private:
    bool install_pages();
    bool bind_to_loopback();
    bool bind_to(bool is_v6);
    void serve_term(evhttp_request* request);
    void serve_path(evhttp_request* request);

    std::string folder_;
    std::function<void()> terminate_;
    common::Pointer<evhttp, evhttp_free> http_;
    // Gone before the server, which frees the listeners they turn on and off.
    ListenerSwitch listeners_;
    AcceptRest rest_{"listener of the control port", listeners_};
};

}  // namespace drovel
