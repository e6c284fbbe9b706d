// What the model asks of connection control, which lies above it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Connection;

enum class ListeningProtocol : int32_t { Socks = 0, Http = 1 };

// A local proxy port of a running engine.
struct ListeningAddress {
    ListeningProtocol protocol = ListeningProtocol::Socks;
    std::string host;
    int port = 0;

    bool operator==(const ListeningAddress&) const = default;
};

// The controller of one dispatch, as its connection sees it.
class ConnectionRunner {
public:
    virtual ~ConnectionRunner() = default;

    // A copy, taken under a lock whose holders take no other lock.
    virtual std::vector<ListeningAddress> listening_addresses() const = 0;
};

// The dispatcher, as a server sees it when one of its connections is withdrawn.
class ConnectionCollector {
public:
    virtual ~ConnectionCollector() = default;

    virtual bool is_dispatched(const std::shared_ptr<Connection>& connection) const = 0;
    // Stops the connection; without `wait` on a background job.
    virtual void collect(const std::shared_ptr<Connection>& connection, bool wait) = 0;
};

// Set at start-up. While there is none, no connection counts as dispatched.
void set_connection_collector(ConnectionCollector* collector);
ConnectionCollector* connection_collector();
