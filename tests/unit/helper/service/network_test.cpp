#include "helper/service/library/adapters.h"
#include "helper/service/library/network_readings.h"
#include "helper/service/library/physical_interface.h"
#include "tests/unit/helper/service/listener.h"

namespace {

using namespace lumrel;
using namespace std::chrono_literals;

TEST(Sockets, WhatArrivedBeforeThePeerClosedIsKept) {
    const Listener listener("127.0.0.1", 16004);
    const common::Socket client = tcp_connect_timeout(nullptr, "127.0.0.1", 16004, 60s);
    ASSERT_TRUE(client);
    EXPECT_TRUE(send_all(listener.accept_one().get(), "last words"));
    EXPECT_EQ(recv_with_timeout(client.get(), 4), "last");
    EXPECT_EQ(recv_with_timeout(client.get(), 100), " words");
    EXPECT_EQ(recv_with_timeout(client.get(), 100), std::nullopt);
}

TEST(Sockets, ConnectingToSilenceEndsWithTheLimitOrACancel) {
    constexpr char kNobody[] = "192.168.77.99";
    EXPECT_FALSE(tcp_connect_timeout(nullptr, kNobody, 53, 100ms));
    config_contents config;
    config.flags.set(config_flag::cancel_requested);
    EXPECT_FALSE(tcp_connect_timeout(&config, "203.0.113.1", 53, 24h));
}

TEST(NetworkReadings, FindTheUplink) {
    const std::optional<adapter_identity> uplink = adapter_for_address("192.168.77.2");
    ASSERT_TRUE(uplink);
    EXPECT_EQ(uplink->name, "eth0");
    EXPECT_EQ(physical_default_interface(AF_INET), uplink->index);
    EXPECT_EQ(check_interface_binding(uplink->index, AF_INET), std::nullopt);
    EXPECT_EQ(adapter_name_for_address("192.168.77.1"), std::nullopt);
    EXPECT_EQ(adapter_name_for_address(""), std::nullopt);
}

adapter_facts ethernet(DWORD index, DWORD metric) {
    return {.index = index,
            .type = IF_TYPE_ETHERNET_CSMACD,
            .metric = metric,
            .up = true,
            .has_gateway = true,
            .has_hardware_address = true,
            .hardware_interface = true,
            .addresses = {*common::IpAddress::parse("192.168.1.2")}};
}

TEST(PhysicalInterface, IsTheBestAdapterThatIsNoTunnel) {
    struct Case {
        const char* what;
        void (*change)(adapter_facts&);
        bool chosen;
    };
    const Case cases[] = {
        {"lower metric", [](auto&) {}, true},
        {"equal metric", [](auto& a) { a.metric = 20; }, false},
        {"down", [](auto& a) { a.up = false; }, false},
        {"no gateway", [](auto& a) { a.has_gateway = false; }, false},
        {"link-local", [](auto& a) { a.addresses = {*common::IpAddress::parse("169.254.1.1")}; }, false},
        {"named as a tunnel", [](auto& a) { a.description = "WinTun Userspace Tunnel"; }, false},
        {"no hardware", [](auto& a) { a.hardware_interface = false; }, false},
        {"dial-up", [](auto& a) { a.type = IF_TYPE_PPP, a.hardware_interface = false; }, true},
        {"no row", [](auto& a) { a.hardware_interface.reset(); }, true},
        {"no row, virtual", [](auto& a) { a.type = IF_TYPE_PROP_VIRTUAL, a.hardware_interface.reset(); }, false},
    };
    for (const Case& each : cases) {
        std::vector adapters = {ethernet(1, 20), ethernet(2, 10)};
        each.change(adapters[1]);
        EXPECT_EQ(choose_physical_interface(adapters), each.chosen ? 2u : 1u) << each.what;
    }
}

}  // namespace
