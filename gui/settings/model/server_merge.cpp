// How a server takes over a freshly received copy of itself.
#include <algorithm>
#include <thread>
#include <utility>

#include "gui/settings/model/server.h"

namespace {

constexpr std::chrono::milliseconds kIdlePollInterval(100);

// Removes the first connection with that id from the list; null when there is none.
std::shared_ptr<Connection> take_by_id(ConnectionList& connections, const std::string& id) {
    const auto found = std::ranges::find(connections, id, &Connection::id);
    if (found == connections.end()) return nullptr;
    std::shared_ptr<Connection> taken = std::move(*found);
    connections.erase(found);
    return taken;
}

// Only a dispatched connection is waited for: nothing would ever change the state of another.
void stop_dispatched(ConnectionList connections, std::chrono::milliseconds wait_limit) {
    ConnectionCollector* collector = connection_collector();
    if (!collector) return;
    std::erase_if(connections, [&](const auto& connection) { return !collector->is_dispatched(connection); });
    for (const auto& connection : connections) collector->collect(connection, /*wait=*/false);

    const auto deadline = std::chrono::steady_clock::now() + wait_limit;
    while (!std::ranges::all_of(connections, &Connection::is_idle) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(kIdlePollInterval);
    }
}

}  // namespace

void Server::update_from(Server& fresh, std::chrono::milliseconds wait_limit) {
    Attributes attributes = fresh.read(fresh.attributes_);
    const ConnectionList received = fresh.take_connections();

    std::unique_lock lock(attribute_mutex_);
    attributes_ = std::move(attributes);
    ConnectionList withdrawn = merge_connections(received);
    lock.unlock();

    stop_dispatched(std::move(withdrawn), wait_limit);
}

ConnectionList Server::take_connections() {
    const std::lock_guard lock(list_mutex_);
    return std::exchange(connections_, {});
}

ConnectionList Server::merge_connections(const ConnectionList& received) {
    const std::lock_guard lock(list_mutex_);
    // connections_ stays whole until the end, for the observers that Connection::update_from calls.
    ConnectionList unmatched = connections_;
    ConnectionList merged;
    for (const auto& connection : received) {
        connection->set_server(shared_from_this());
        const std::shared_ptr<Connection> held = take_by_id(unmatched, connection->id());
        if (held) held->update_from(*connection);
        merged.push_back(held ? held : connection);
    }
    connections_ = std::move(merged);
    return unmatched;
}
