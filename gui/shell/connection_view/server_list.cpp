#include "gui/shell/connection_view/server_list.h"

#include <algorithm>

#include "gui/api/account/api_server.h"

namespace {

constexpr int32_t kSlowPing = 500;  // from here on, the servers keep the provider's order
constexpr int32_t kBarelyReachablePing = 900;
constexpr int32_t kDefaultThresholds[] = {100, 200, 400};
constexpr size_t kLastUsedCount = 5;
constexpr int kIconsPerStatus = 5;
constexpr int kFirstIconWithoutBars = 20;

// Reads each key once: other threads change pings and times of use while a sort runs.
template <typename KeyOf>
void stable_sort_by(ServerVector& servers, KeyOf key_of) {
    using Keyed = std::pair<int64_t, std::shared_ptr<Server>>;
    std::vector<Keyed> keyed;
    keyed.reserve(servers.size());
    for (const auto& server : servers) keyed.emplace_back(key_of(*server), server);
    std::ranges::stable_sort(keyed, {}, &Keyed::first);
    std::ranges::transform(keyed, servers.begin(), &Keyed::second);
}

int32_t ping_rank(const Server& server) {
    const int32_t ping = server.ping();
    return ping < 0 ? kSlowPing + 1 : std::min(ping, kSlowPing);
}

void move_last_used_to_front(ServerVector& servers) {
    ServerVector recent = servers;
    std::erase_if(recent, [](const auto& server) { return server->last_used() == 0; });
    stable_sort_by(recent, [](const Server& server) { return ~server.last_used(); });
    recent.resize(std::min(recent.size(), kLastUsedCount));
    for (const auto& server : recent) std::erase(servers, server);
    servers.insert(servers.begin(), recent.begin(), recent.end());
}

std::wstring server_title(const Server& server, const ServerListOptions& options) {
    if (!options.ordered_by_ping) return server.name();
    const int32_t ping = server.ping();
    return (ping == Server::kUnknownPing ? L"(N/A) " : L"(" + std::to_wstring(ping) + L" ms) ") + server.name();
}

int server_icon_index(const Server& server, const ServerListOptions& options) {
    const auto status = static_cast<unsigned>(server.status());
    const int row = static_cast<int>(std::min(status, static_cast<unsigned>(ServerStatus::Unknown)));
    if (!options.shows_ping_bars) return kFirstIconWithoutBars + row;

    const auto account = server.owner<APIServer>();
    const bool in_use = account && account->state() != APIServerState::OFFLINE;
    return row * kIconsPerStatus + (in_use ? server_ping_bars(server.ping(), account->reachability_thresholds()) : 0);
}

}  // namespace

ServerListItem make_server_item(const std::shared_ptr<Server>& server, const ServerListOptions& options) {
    return {server, server_title(*server, options), server_icon_index(*server, options)};
}

ServerListItems make_server_items(ServerVector servers, const ServerListOptions& options) {
    if (options.ordered_by_ping) stable_sort_by(servers, ping_rank);
    if (options.last_used_first) move_last_used_to_front(servers);
    ServerListItems items;
    items.reserve(servers.size());
    for (const auto& server : servers) items.push_back(make_server_item(server, options));
    return items;
}

std::shared_ptr<Server> find_selected_server(const ServerVector& servers) {
    std::shared_ptr<Server> chosen;
    for (const auto& server : servers) {
        const auto account = server->owner<APIServer>();
        if (!account || account->selected_server_id() != server->id()) continue;
        if (!chosen || server->last_used() > chosen->last_used()) chosen = server;
    }
    for (auto next = servers.begin(); !chosen && next != servers.end(); ++next) {
        if (const auto account = (*next)->owner<APIServer>()) chosen = account->selected_server();
    }
    return chosen;
}

int server_ping_bars(int32_t ping, std::span<const int32_t> thresholds) {
    const auto limits_met = [ping](std::span<const int32_t> limits) {
        return static_cast<int>(std::ranges::count_if(limits, [ping](int32_t limit) { return ping <= limit; }));
    };
    if (ping < 0) return 0;
    if (thresholds.size() != std::size(kDefaultThresholds)) return limits_met(kDefaultThresholds);
    return ping >= kBarelyReachablePing ? 1 : 1 + limits_met(thresholds);
}
