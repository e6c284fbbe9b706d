// One question to c-ares, on a channel of its own that the event loop drives.
#pragma once

#include "proxy/platform/socket_api.h"

#include <ares.h>

#include <map>

#include "common/owner.h"
#include "proxy/base/event_loop.h"
#include "proxy/base/log.h"
#include "proxy/base/mempool.h"
#include "proxy/net/address.h"

namespace drovel {

class resolv_query {
public:
    struct Result {
        int status = ARES_SUCCESS;
        AddressList addresses;  // of a lookup
        std::string answer;     // of a relayed query
    };

    // Runs once, perhaps before the question's call returns, and may destroy the query. Destroying it cancels.
    using OnDone = std::function<void(Result)>;

    resolv_query(const LogContext* context, OnDone on_done) : context_(context), on_done_(std::move(on_done)) {}
    ~resolv_query();

    // `servers` are addresses, with or without ports, separated by commas.
    void ask_hosts_file(const std::string& name);
    void ask_name_servers(const std::string& name, const std::string& servers);
    void relay(std::string_view query, const std::string& server);

private:
    struct Method;

    bool open(const Method& method, const std::string& servers);
    void get_addresses(const std::string& name);
    int on_socket_created(ares_socket_t socket);
    void on_socket_state(ares_socket_t socket, bool readable, bool writable);
    void process(ares_socket_t readable, ares_socket_t writable);
    void make_progress();

    const LogContext* context_;
    OnDone on_done_;
    std::optional<Result> result_;
    std::map<ares_socket_t, std::optional<Event>> sockets_;
    Timer timer_{[this] { process(ARES_SOCKET_BAD, ARES_SOCKET_BAD); }};
    common::Owner<ares_channel, ares_destroy> channel_;
};

}  // namespace drovel
