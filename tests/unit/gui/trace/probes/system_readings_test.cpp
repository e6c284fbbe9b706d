#include <gtest/gtest.h>

#include <algorithm>

#include "gui/trace/probes/adapters.h"
#include "gui/trace/probes/socket_tables.h"
#include "gui/trace/probes/wifi.h"

namespace trace {
namespace {

TEST(Adapters, ATunnelIsKnownByItsNameOrItsType) {
    const std::pair<adapter, bool> cases[] = {{{.name = "Ethernet", .description = "Intel"}, false},
                                              {{.name = "TAP-Windows"}, false},
                                              {{.description = "TAP-Windows Adapter V9"}, true},
                                              {{.description = "Wintun Userspace Tunnel"}, true},
                                              {{.interface_type = 53}, true},
                                              {{.interface_type = 131}, true}};
    for (const auto& [carrier, is_tunnel] : cases)
        EXPECT_EQ(route_through(carrier).via_tunnel, is_tunnel) << carrier.description;

    adapter tunnel{.name = "Lumrel OpenVPN"};
    for (const char* text : {"fe80::1", "10.8.0.2", "2001:db8::2", "10.8.0.3"})
        tunnel.addresses.push_back(*common::IpAddress::parse(text));
    const tunnel_route route = route_through(tunnel);
    EXPECT_EQ(std::tie(route.adapter_name, route.ipv4, route.ipv6),
              std::tuple("Lumrel OpenVPN", "10.8.0.2", "2001:db8::2"));
}

TEST(Wifi, TextLeavesOutWhatWindowsDidNotTell) {
    EXPECT_EQ(wifi_reading_text({10, 36, -58, 84, 573'500, 480'000}),
              "PHY Mode: 802.11ax, Channel: 36, Signal: -58 dBm, Quality: 84%, Transmit Rate: 573 Mbps, Receive Rate: "
              "480 Mbps");
    EXPECT_EQ(wifi_reading_text({.phy_type = 9}),
              "PHY Mode: other, Quality: 0%, Transmit Rate: 0 Mbps, Receive Rate: 0 Mbps");
    for (const adapter& wired : adapter_addresses()) EXPECT_EQ(wifi_text(wired.luid), "");
}

TEST(SocketTables, ListSocketsOfBothFamilies) {
    const common::Winsock winsock;
    for (const std::string host : {"127.0.0.1", "::1"}) {
        socket_address address = *parse_address(host);
        set_port(address, 4430);
        const common::Socket listener(socket(address.si_family, SOCK_STREAM, 0));
        const common::Socket client(socket(address.si_family, SOCK_STREAM, 0));
        const common::Socket datagrams(socket(address.si_family, SOCK_DGRAM, 0));
        ASSERT_EQ(bind(datagrams.get(), as_sockaddr(address), sizeof address), 0);
        ASSERT_EQ(bind(listener.get(), as_sockaddr(address), sizeof address), 0);
        ASSERT_EQ(listen(listener.get(), 1), 0);
        ASSERT_EQ(connect(client.get(), as_sockaddr(address), sizeof address), 0);

        const auto is_bound = [&](const auto& row) {
            return row.local_port == 4430 && address_text(row.local) == host;
        };
        EXPECT_EQ(std::ranges::count_if(udp_endpoints(), is_bound), 1) << host;
        EXPECT_EQ(std::ranges::count_if(tcp_sockets(), is_bound), 2) << host;
        EXPECT_EQ(std::ranges::count_if(established_tcp(), is_bound), 1) << host;
        for (const tcp_connection& connection : established_tcp())
            EXPECT_FALSE(connection_estats(connection));  // nobody collects
    }
}

}  // namespace
}  // namespace trace
