#include "helper/engines/network/resolver.h"

#include <algorithm>
#include <future>

#include "helper/engines/engine_process.h"
#include "helper/engines/file/values.h"
#include "helper/service/library/log.h"
#include "helper/service/library/sockets.h"
#include "helper/service/library/system.h"

namespace lumrel {
namespace {

using namespace std::chrono_literals;
using addresses = std::vector<common::IpAddress>;

constexpr auto kTimeToResolve = 15s;
constexpr auto kCancelInterval = 50ms;
constexpr size_t kLookupsAtOnce = 32;

addresses look_up(const std::string& host) {
    addresses found;
    const address_list answers = resolve_host(host, 0);
    for (const ADDRINFOW* answer = answers.get(); answer; answer = answer->ai_next) {
        const auto address = common::to_ip_address(answer->ai_addr);
        if (address && std::ranges::find(found, *address) == found.end()) found.push_back(*address);
    }
    return found;
}

// A lookup cannot be interrupted, so it runs on a thread that can be left to itself; where none can run it, it runs
// here, or on Windows' pool once the end of a thread that never ran it is noticed.
std::future<addresses> start_lookup(const std::string& host) {
    auto task = std::make_shared<std::packaged_task<addresses()>>([host] { return look_up(host); });
    std::future<addresses> result = task->get_future();
    const auto lookup = [task] { (*task)(); };
    if (!start_thread(lookup, lookup, lost_runs::may_block)) (*task)();
    return result;
}

void collect(std::chrono::milliseconds limit, const std::function<void()>& poll, const stopwatch& watch,
             std::map<std::string, std::future<addresses>>& lookups, resolved_hosts& resolved) {
    for (auto& [host, lookup] : lookups) {
        while (watch.remaining(limit) > 0 && lookup.wait_for(kCancelInterval) != std::future_status::ready) poll();
        if (lookup.wait_for(0ms) == std::future_status::ready) resolved[host] = lookup.get();
        if (resolved[host].empty()) lumrel_log(kOrdinary, "failed to obtain address for %s", host.c_str());
    }
    lookups.clear();
}

}  // namespace

resolved_hosts look_up_hosts(const std::vector<std::string>& hosts, std::chrono::milliseconds limit,
                             const std::function<void()>& poll) {
    const stopwatch watch;
    resolved_hosts resolved;
    std::map<std::string, std::future<addresses>> lookups;
    for (const std::string& host : hosts) {
        if (!resolved.emplace(host, addresses()).second) continue;
        if (const auto literal = common::IpAddress::parse(host)) {
            resolved[host] = {*literal};
        } else if (watch.remaining(limit) > 0) {
            lookups.emplace(host, start_lookup(host));
        }
        if (lookups.size() == kLookupsAtOnce) collect(limit, poll, watch, lookups, resolved);
    }
    collect(limit, poll, watch, lookups, resolved);
    return resolved;
}

resolved_hosts resolve_servers(const config_contents& config, const std::vector<std::string>& hosts) {
    resolved_hosts resolved = look_up_hosts(hosts, kTimeToResolve, [&config] { give_up_if_cancelled(config); });
    for (auto& entry : resolved) {
        std::erase_if(entry.second, [&config](const auto& address) { return !can_reach_family(config, address); });
    }
    return resolved;
}

addresses all_addresses(const resolved_hosts& hosts) {
    addresses all;
    for (const auto& [host, found] : hosts) all.insert(all.end(), found.begin(), found.end());
    std::ranges::sort(all);
    all.erase(std::unique(all.begin(), all.end()), all.end());
    return all;
}

}  // namespace lumrel
