// An account's servers: one for each id, handed out in the order in which they are displayed.
#pragma once

#include <list>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "gui/api/protocol/replies.h"

// Safe to use from any thread.
class ServerList {
public:
    // True when the id is new. Otherwise the held server takes the other's attributes and connections, which may
    // wait for a withdrawn connection to stop; the list stays usable meanwhile.
    bool add_or_replace(const std::shared_ptr<Server>& server);

    bool remove_by_id(const std::string& id);
    void clear();

    // Removes the servers that are not named and returns their ids.
    std::vector<std::string> drop_missing(const std::vector<std::string>& ids);

    bool empty() const;
    std::shared_ptr<Server> find(const std::string& id) const;

    // By group, then by name.
    Servers snapshot() const;

private:
    using Entries = std::list<std::shared_ptr<Server>>;

    void rebuild_order() const;

    mutable std::recursive_mutex mutex_;
    mutable Entries servers_;
    std::unordered_map<std::string, Entries::iterator> by_id_;
    mutable Servers order_cache_;  // empty after a change
};
