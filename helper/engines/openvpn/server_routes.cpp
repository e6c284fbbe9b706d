#include "helper/engines/openvpn/server_routes.h"

#include <algorithm>

#include "helper/engines/engine_process.h"
#include "helper/engines/network/lan_servers.h"
#include "helper/engines/network/resolver.h"
#include "helper/engines/network/routes.h"
#include "helper/service/library/system.h"

namespace lumrel {
namespace {

using namespace std::chrono_literals;
using common::IpAddress;

constexpr auto kTimeToLookUp = 15s;
// OpenVPN has just looked the name up itself, so the answer is at hand.
constexpr auto kTimeToLookUpAgain = 5s;

void add_new(std::vector<IpAddress>& to, std::span<const IpAddress> addresses) {
    for (const IpAddress& each : addresses) {
        if (std::ranges::find(to, each) == to.end()) to.push_back(each);
    }
}

struct lookup_stopped {};

std::vector<IpAddress> look_up(const std::vector<std::string>& names, std::chrono::milliseconds limit,
                               const std::function<void()>& poll) {
    std::vector<IpAddress> found;
    for (const auto& [name, addresses] : look_up_hosts(names, limit, poll)) add_new(found, addresses);
    return found;
}

}  // namespace

openvpn_server_routes::openvpn_server_routes(const config_contents& config, const openvpn_routed_hosts& hosts,
                                             std::vector<route> before)
    : names_(hosts.names),
      before_(std::move(before)),
      addresses_(look_up(names_, kTimeToLookUp, [&config] { give_up_if_cancelled(config); })) {
    add_new(addresses_, lan_servers(before_, hosts.dhcp_server, hosts.dns_servers));
}

void openvpn_server_routes::follow() {
    const std::vector<IpAddress> unknown = record_new_server_routes(addresses(), before_);
    if (!unknown.empty()) look_up_again_for(unknown);
}

void openvpn_server_routes::record(const std::optional<IpAddress>& server) {
    record_new_server_routes(addresses(), before_);
    if (server) record_new_host_routes({*server}, before_);
}

void openvpn_server_routes::stop_looking_up() {
    const std::lock_guard lock(lock_);
    stopped_ = true;
}

std::vector<IpAddress> openvpn_server_routes::addresses() {
    const std::lock_guard lock(lock_);
    return addresses_;
}

void openvpn_server_routes::look_up_again_for(std::span<const IpAddress> unknown) {
    {
        const std::lock_guard lock(lock_);
        if (stopped_ || std::ranges::all_of(unknown, [this](const IpAddress& each) {
                return std::ranges::find(looked_up_for_, each) != looked_up_for_.end();
            })) {
            return;
        }
        add_new(looked_up_for_, unknown);
    }
    const auto lookup = [self = shared_from_this()] { self->look_up_again(); };
    if (!start_thread(lookup)) lookup();
}

void openvpn_server_routes::look_up_again() {
    std::vector<IpAddress> found;
    try {
        found = look_up(names_, kTimeToLookUpAgain, [this] {
            if (stopped_) throw lookup_stopped();
        });
    } catch (const lookup_stopped&) {
        return;  // OpenVPN is ending, and the route to the server it reached is recorded by its address
    }
    const std::lock_guard lock(lock_);
    if (stopped_) return;
    add_new(addresses_, found);
    record_new_server_routes(addresses_, before_);
}

}  // namespace lumrel
