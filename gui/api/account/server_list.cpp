#include "gui/api/account/server_list.h"

#include <algorithm>
#include <tuple>
#include <unordered_set>

#include "common/utf.h"

bool ServerList::add_or_replace(const std::shared_ptr<Server>& server) {
    std::unique_lock lock(mutex_);
    const std::shared_ptr<Server> held = find(server->id());
    if (held) {
        lock.unlock();
        held->update_from(*server);
        lock.lock();
    } else {
        by_id_[server->id()] = servers_.insert(servers_.end(), server);
    }
    order_cache_.clear();
    return !held;
}

bool ServerList::remove_by_id(const std::string& id) {
    const std::lock_guard lock(mutex_);
    const auto entry = by_id_.extract(id);
    if (!entry) return false;
    servers_.erase(entry.mapped());
    order_cache_.clear();
    return true;
}

void ServerList::clear() {
    const std::lock_guard lock(mutex_);
    by_id_.clear();
    servers_.clear();
    order_cache_.clear();
}

std::vector<std::string> ServerList::drop_missing(const std::vector<std::string>& ids) {
    const std::unordered_set<std::string_view> kept(ids.begin(), ids.end());
    const std::lock_guard lock(mutex_);
    std::vector<std::string> dropped;
    for (const auto& server : servers_) {
        if (std::string id = server->id(); !kept.contains(id)) dropped.push_back(std::move(id));
    }
    for (const std::string& id : dropped) remove_by_id(id);
    return dropped;
}

bool ServerList::empty() const {
    const std::lock_guard lock(mutex_);
    return servers_.empty();
}

std::shared_ptr<Server> ServerList::find(const std::string& id) const {
    const std::lock_guard lock(mutex_);
    const auto entry = by_id_.find(id);
    return entry == by_id_.end() ? nullptr : *entry->second;
}

Servers ServerList::snapshot() const {
    const std::lock_guard lock(mutex_);
    if (order_cache_.empty()) rebuild_order();
    return order_cache_;
}

void ServerList::rebuild_order() const {
    // The names are read once, because a merge may rename a server during the sort.
    struct Place {
        std::wstring group;
        std::string name;
        Entries::iterator entry;
    };
    std::vector<Place> places;
    places.reserve(servers_.size());
    for (auto entry = servers_.begin(); entry != servers_.end(); ++entry) {
        places.push_back({(*entry)->group_name(), common::to_utf8((*entry)->name()), entry});
    }
    std::ranges::stable_sort(places, {}, [](const Place& place) { return std::tie(place.group, place.name); });

    for (const Place& place : places) servers_.splice(servers_.end(), servers_, place.entry);
    order_cache_.assign(servers_.begin(), servers_.end());
}
