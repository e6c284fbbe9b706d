// Prints the microseconds that resolving and merging a connection with the given number of properties take.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>

#include "gui/settings/model/server.h"
#include "tests/unit/support/fake_accounts.h"

namespace {

constexpr int kRounds = 31;

PropertyList routes(int count, const std::string& gateway) {
    PropertyList list;
    for (int index = 0; index < count; ++index) {
        Property& route = *list.emplace_back(std::make_shared<Property>());
        route.set_key("route");
        route.set_default_value("10." + std::to_string(index / 256) + "." + std::to_string(index % 256) + ".0 " +
                                gateway);
    }
    return list;
}

std::shared_ptr<Server> server_with(const PropertyList& properties, const std::shared_ptr<ServerOwner>& account) {
    auto server = std::make_shared<Server>(account);
    auto connection = std::make_shared<Connection>(server);
    connection->set_type(ConnectionType::OpenVPN);
    connection->set_global_property_references({"routes"});
    for (const auto& property : properties) connection->add_property(property);
    server->add_connection(connection);
    return server;
}

double microseconds_of(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int count, char** words) {
    if (count != 2) return 2;
    const int size = std::atoi(words[1]);
    const auto account = std::make_shared<test::FakeServerOwner>();
    (*account->properties)["routes"] = routes(size, "net_gateway");
    PropertyList reversed = routes(size, "vpn_gateway");
    std::ranges::reverse(reversed);

    // The fastest round is the one that other programs disturbed least.
    double resolve = 1e12;
    double merge = 1e12;
    for (int round = 0; round < kRounds; ++round) {
        const auto held = server_with(routes(size, "vpn_gateway"), account);
        const auto fresh = server_with(reversed, account);
        const auto connection = held->connections().front();
        resolve = std::min(resolve, microseconds_of([&] {
                               connection->has_redirect_directive();
                               connection->has_proxy_directive();
                               connection->address_families();
                           }));
        merge = std::min(merge, microseconds_of([&] { held->update_from(*fresh); }));
    }
    std::printf("%.0f %.0f\n", resolve, merge);
}
