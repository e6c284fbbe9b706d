#include "killswitch/kill_switch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <utility>

#include "common/route_record.h"
#include "common/text.h"

namespace killswitch {
namespace {

using Lines = std::vector<std::string>;

constexpr Luid kEthernet = 1;
constexpr Luid kTunnel = 2;

Route route(Luid luid, const char* destination, int prefix_length, const char* next_hop) {
    return {.luid = luid,
            .interface_index = static_cast<uint32_t>(luid),
            .destination = *common::IpAddress::parse(destination),
            .prefix_length = prefix_length,
            .next_hop = *common::IpAddress::parse(next_hop),
            .metric = 25,
            .protocol = 19};
}

// A computer with an uplink and a working tunnel.
struct FakeSystem : System {
    Reading<std::vector<Adapter>> adapters() override { return adapter_list; }
    Reading<std::vector<Route>> routes(Family family) override {
        if (table_error) return {.error = table_error};
        std::vector<Route> rows = table;
        std::erase_if(rows, [&](const Route& row) { return row.destination.is_v6 != (family == Family::v6); });
        return {rows};
    }
    Reading<int> neighbor_state(const Route&) override { return neighbor; }
    ErrorCode create_route(const Route& row) override {
        if (change_error) return change_error;
        if (std::ranges::any_of(table, [&](const Route& known) { return same_route(known, row); })) {
            return kAlreadyExists;
        }
        table.push_back(row);
        return 0;
    }
    ErrorCode delete_route(const Route& row) override {
        if (!change_error) std::erase_if(table, [&](const Route& known) { return same_route(known, row); });
        return change_error;
    }
    std::string lower_case(const std::string& text) override { return common::lower(text); }
    void log(const std::string& line) override { lines.push_back(line); }
    std::chrono::seconds uptime() override { return clock; }
    std::chrono::sys_seconds now() override { return wall_clock; }
    Reading<std::string> read_file(const std::string& path) override {
        if (strangers_files.contains(path)) return {.error = kInvalidOwner};
        return {files.contains(path) ? files[path] : ""};
    }
    ErrorCode append_to_file(const std::string& path, const std::string& text) override {
        if (append_error) return append_error;
        if (!files.contains(path)) return kFileNotFound;
        if (strangers_files.contains(path)) return kInvalidOwner;
        expect_present(text);
        files[path] += text;
        return 0;
    }
    ErrorCode create_file(const std::string& path, const std::string& text) override {
        if (append_error) return append_error;
        expect_present(common::default_route_line(common::parse_route_record(text).defaults.back()));
        strangers_files.erase(path);
        files[path] = text;
        return 0;
    }
    std::string boot_mark() override { return "133000000000000000"; }

    void expect_present(const std::string& text) {
        for (const common::RecordedRoute& recorded : common::parse_route_record(text).defaults) {
            const bool present =
                std::ranges::any_of(table, [&](const Route& row) { return to_recorded(row, wall_clock) == recorded; });
            EXPECT_TRUE(present) << "recorded after its deletion: " << text;
        }
    }

    Lines take_lines() { return std::exchange(lines, {}); }

    Reading<std::vector<Adapter>> adapter_list{
        {{"{E}", "Ethernet", "Intel", kEthernet, 1, true}, {"{T}", "VPN", "WinTun Tunnel", kTunnel, 2, true}}};
    std::vector<Route> table{route(kEthernet, "0.0.0.0", 0, "192.168.1.1"), route(kTunnel, "0.0.0.0", 1, "0.0.0.0")};
    Reading<int> neighbor{5};
    ErrorCode table_error = 0;
    ErrorCode change_error = 0;
    Lines lines;
    std::chrono::seconds clock{1000};
    std::chrono::sys_seconds wall_clock{std::chrono::seconds(1'700'000'000)};
    std::map<std::string, std::string> files;
    std::set<std::string> strangers_files;  // that somebody other than the service made
    ErrorCode append_error = 0;
};

struct Watching : testing::Test {
    void SetUp() override {
        kill_switch.evaluate("start");
        first_lines = system.take_lines();
    }

    FakeSystem system;
    KillSwitch kill_switch{system, {.tunnel_pattern = "wintun", .uplink_name = "ethernet"}};
    Lines first_lines;
};

TEST(Options, AreReportedAsTheyWereUnderstood) {
    const std::pair<Lines, Lines> cases[] = {
        {{"--tunnel", "WinTun", "--uplink", "Ethernet 2"},
         {"starting, watching tunnel adapters matching 'wintun' and the uplink 'Ethernet 2', 0 exception(s)"}},
        {{"--uplink", "x"}, {"starting, immediate mode, 0 exception(s)", "ignoring --uplink: it needs --tunnel"}},
        {{"10.0.0.1", "fe80::1", "fe80::1%2", "--tunnel"},
         {"ignoring parameter fe80::1%2", "ignoring parameter --tunnel", "starting, immediate mode, 2 exception(s)"}},
        {{"--record", "C:\\work\\killswitch.restore", "--record"},
         {"ignoring parameter --record", "starting, immediate mode, 0 exception(s)"}},
    };
    for (const auto& [arguments, expected] : cases) {
        FakeSystem system;
        read_options(arguments, system);
        EXPECT_EQ(system.lines, expected);
    }
}

TEST_F(Watching, TellsWhatItFoundOnceAndThenOnlyWhatChanged) {
    EXPECT_EQ(
        first_lines,
        (Lines{"adapter up: Ethernet (Intel, if 1)", "gateways: 192.168.1.1 on if 1: Reachable",
               "tunnel routes present (1 tunnel adapter(s) up); trigger: start",
               "routes v4: 0.0.0.0/0 via 192.168.1.1 if 1 metric 25 Dhcp; 0.0.0.0/1 via 0.0.0.0 if 2 metric 25 Dhcp",
               "routes v6: none", "uplink up: Ethernet"}));
    system.neighbor = {4};
    kill_switch.evaluate("poll");
    system.neighbor = {.error = 1168};
    system.adapter_list.value[0].luid = system.table[0].luid = 7;
    kill_switch.evaluate("poll");
    system.adapter_list = {.error = 111};
    kill_switch.evaluate("poll");
    kill_switch.stop();
    EXPECT_EQ(system.lines,
              (Lines{"gateways: 192.168.1.1 on if 1: no entry (1168)",
                     "uplink re-dialed: Ethernet is a new interface instance", "GetAdaptersAddresses failed: 111",
                     "stopping, not armed: nothing to put back", "stopped"}));
}

TEST(Arming, FollowsEveryLossOfTunnelOrUplink) {
    const std::pair<void (*)(FakeSystem&), std::string> cases[] = {
        {[](FakeSystem& system) { system.table.pop_back(); }, "the tunnel's routes are gone"},
        {[](FakeSystem& system) { system.table[1] = route(kTunnel, "::", 1, "::"); }, "the tunnel's routes are gone"},
        {[](FakeSystem& system) { system.adapter_list.value[1].up = false; }, "the tunnel's routes are gone"},
        {[](FakeSystem& system) { system.table_error = 8; }, "the tunnel's routes are gone"},
        {[](FakeSystem& system) { system.table[0].prefix_length = 8; }, "the uplink 'Ethernet' has no default route"},
        {[](FakeSystem& system) { system.adapter_list.value[0].up = false; }, "the uplink 'Ethernet' is gone"},
    };
    for (const auto& [spoil, reason] : cases) {
        FakeSystem system;
        KillSwitch kill_switch(system, {.tunnel_pattern = "wintun", .uplink_name = "Ethernet"});
        kill_switch.evaluate("start");
        spoil(system);
        kill_switch.evaluate("poll");
        EXPECT_EQ(std::ranges::count(system.lines, "armed: " + reason + "; trigger: poll"), 1) << reason;
    }
}

TEST(Arming, DoesNotFollowAnUplinkThatWasNeverUp) {
    FakeSystem system;
    KillSwitch kill_switch(system, {.tunnel_pattern = "wintun", .uplink_name = "Wi-Fi"});
    kill_switch.evaluate("start");
    kill_switch.evaluate("poll");
    EXPECT_FALSE(kill_switch.armed());
    EXPECT_EQ(system.lines.back(), "uplink not up at start (the uplink 'Wi-Fi' is gone); watching the tunnel only");
}

// tunshim's adapter, as Windows shows it: named by tunshim, described by its tunnel type.
const Adapter kOpenVpnAdapter{"{O}", "Lumrel OpenVPN #2", "OpenVPN Tunnel", 5, 5, true};

TEST(Blocking, SparesTunnelsLoopbackAndTheTapAdapter) {
    FakeSystem system;
    system.adapter_list.value.push_back({"{L}", "Loopback", "", 3, 3, true, true});
    system.adapter_list.value.push_back({"{A}", "Tap", "TAP-Windows Adapter V9", 4, 4, true});
    system.adapter_list.value.push_back(kOpenVpnAdapter);
    for (const Luid luid : {2, 3, 4, 5}) system.table.push_back(route(luid, "0.0.0.0", 0, "10.0.0.1"));
    KillSwitch(system, {}).evaluate("start");
    EXPECT_EQ(system.table.size(), 5U);
    EXPECT_EQ(std::ranges::count(system.table, kEthernet, &Route::luid), 0);
}

TEST(Arming, TakesTunshimsAdapterForATunnelWhateverThePattern) {
    for (const auto& [friendly_name, description] :
         {std::pair("Lumrel OpenVPN #2", "OpenVPN Tunnel"), std::pair("Ethernet 3", "LUMREL OPENVPN")}) {
        FakeSystem system;
        system.adapter_list.value[1] = kOpenVpnAdapter;
        system.adapter_list.value[1].friendly_name = friendly_name;
        system.adapter_list.value[1].description = description;
        system.table[1] = route(kOpenVpnAdapter.luid, "0.0.0.0", 0, "0.0.0.0");  // a plain redirect-gateway
        KillSwitch kill_switch(system, {.tunnel_pattern = "wintun"});
        kill_switch.evaluate("start");
        EXPECT_FALSE(kill_switch.armed()) << friendly_name;
        EXPECT_EQ(system.lines[2], "tunnel routes present (1 tunnel adapter(s) up); trigger: start");
    }
}

TEST(Blocking, LeavesAHoleForEachExceptionAndPutsEverythingBackInOrder) {
    FakeSystem system;
    const Route ipv4_default = system.table[0];
    const Route ipv6_default = route(kEthernet, "::", 0, "fe80::1");
    system.table.push_back(ipv6_default);
    KillSwitch kill_switch(system, {.exception_addresses = {*common::IpAddress::parse("203.0.113.5"),
                                                            *common::IpAddress::parse("2001:db8::5")}});
    kill_switch.evaluate("start");

    Route renewed = ipv4_default;  // a renewed lease brings it back with another metric
    renewed.metric = 30;
    system.table.push_back(renewed);
    kill_switch.route_changed(RouteChange::added, renewed);
    system.table.push_back(ipv6_default);
    kill_switch.stop();

    std::erase_if(system.lines, [](const std::string& line) {
        return line.starts_with("adapter up") || line.starts_with("gateways") || line.starts_with("armed") ||
               line.starts_with("routes v");
    });
    const std::string v4 = "0.0.0.0/0 via 192.168.1.1 if 1 metric ";
    const std::string v4_hole = "added exception 203.0.113.5/32 via 192.168.1.1 if 1 metric 1 NetMgmt on Ethernet";
    EXPECT_EQ(
        system.lines,
        (Lines{"deleted " + v4 + "25 Dhcp on Ethernet", v4_hole,
               "deleted ::/0 via fe80::1 if 1 metric 25 Dhcp on Ethernet",
               "added exception 2001:db8::5/128 via fe80::1 if 1 metric 1 NetMgmt on Ethernet",
               "deleted " + v4 + "30 Dhcp on Ethernet", v4_hole, "stopping, armed: putting 2 route(s) back",
               "removed exception 203.0.113.5/32 via 192.168.1.1 if 1 metric 1 NetMgmt",
               "removed exception 2001:db8::5/128 via fe80::1 if 1 metric 1 NetMgmt", "restored " + v4 + "25 Dhcp",
               "restored ::/0 via fe80::1 if 1 metric 25 Dhcp (was back already)", "stopped"}));
    EXPECT_EQ(std::ranges::count(system.table, 0, &Route::prefix_length), 2);
    EXPECT_EQ(system.table.size(), 3U);
}

TEST(Blocking, PutsRoutesBackWithWhatIsLeftOfTheirLifetimes) {
    using namespace std::chrono_literals;
    constexpr uint32_t kRouterAdvertisement = 9;
    FakeSystem system;
    Route advertised = route(kEthernet, "::", 0, "fe80::1");
    advertised.protocol = kRouterAdvertisement;
    advertised.lifetimes = {1800, 1800};
    Route short_lived = route(kEthernet, "::", 0, "fe80::2");
    short_lived.lifetimes = {300, 300};
    system.table.insert(system.table.end(), {advertised, short_lived});
    KillSwitch kill_switch(system, {});
    kill_switch.evaluate("start");

    system.clock += 200s;
    advertised.lifetimes = {1800, 900};  // the router advertised itself again
    system.table.push_back(advertised);
    kill_switch.route_changed(RouteChange::added, advertised);
    system.clock += 600s;
    kill_switch.stop();

    const Lines restore(std::ranges::find(system.lines, "stopping, armed: putting 3 route(s) back"),
                        system.lines.end());
    EXPECT_EQ(
        restore,
        (Lines{"stopping, armed: putting 3 route(s) back", "restored 0.0.0.0/0 via 192.168.1.1 if 1 metric 25 Dhcp",
               "restored ::/0 via fe80::1 if 1 metric 25 proto9",
               "not restoring ::/0 via fe80::2 if 1 metric 25 Dhcp: its lifetime has run out", "stopped"}));
    const auto lifetimes = [&](const char* next_hop) {
        const auto found = std::ranges::find(system.table, *common::IpAddress::parse(next_hop), &Route::next_hop);
        return found == system.table.end() ? std::nullopt : std::optional(found->lifetimes);
    };
    EXPECT_EQ(lifetimes("192.168.1.1"), common::RouteLifetimes{});
    EXPECT_EQ(lifetimes("fe80::1"), (common::RouteLifetimes{1200, 300}));
    EXPECT_EQ(lifetimes("fe80::2"), std::nullopt);
}

// An IPv4 and an IPv6 default, and the service's record of the IPv4 one, in the form that it writes, made before the
// kill switch starts.
struct Recording : testing::Test {
    static constexpr const char* kRecord = "killswitch.restore";
    FakeSystem system;
    const Route ipv4_default = system.table[0];
    const Route ipv6_default = route(kEthernet, "::", 0, "fe80::1");
    const std::string services_record = common::route_record_text({.defaults = {to_recorded(ipv4_default, {})}});

    Recording() { system.table.push_back(ipv6_default); }
};

TEST_F(Recording, AddsEachDeletedRouteToTheServicesRecordFirstAndOnlyOnce) {
    system.files[kRecord] = services_record;

    KillSwitch kill_switch(system, {.record_path = kRecord});
    kill_switch.evaluate("start");
    Route renewed = ipv6_default;  // a renewed lease brings it back with other lifetimes
    renewed.lifetimes = {1800, 1800};
    system.table.push_back(renewed);
    kill_switch.route_changed(RouteChange::added, renewed);

    const common::RouteRecord record = common::parse_route_record(system.files[kRecord]);
    EXPECT_TRUE(system.files[kRecord].starts_with(services_record));
    ASSERT_EQ(record.defaults.size(), 2U);
    EXPECT_EQ(record.defaults[1], to_recorded(ipv6_default, system.wall_clock));
    EXPECT_EQ(record.defaults[1].read_at, system.wall_clock);
    EXPECT_EQ(std::ranges::count(system.table, 0, &Route::prefix_length), 0);
}

TEST_F(Recording, ARouteThatComesBackRenewedIsRecordedAgain) {
    using namespace std::chrono_literals;
    Route advertised = route(kEthernet, "::", 0, "fe80::1");
    advertised.lifetimes = {1800, 600};
    system.table = {advertised};
    KillSwitch kill_switch(system, {.record_path = kRecord});
    kill_switch.evaluate("start");

    const auto comes_back = [&](std::chrono::seconds later, common::RouteLifetimes lifetimes) {
        system.wall_clock += later;
        system.clock += later;
        Route back = advertised;
        back.lifetimes = lifetimes;
        system.table.push_back(back);
        kill_switch.route_changed(RouteChange::added, back);
    };
    comes_back(300s, {1500, 300});   // what was left of it: nothing new to record
    comes_back(300s, {1800, 1800});  // the router advertised itself again

    const common::RouteRecord record = common::parse_route_record(system.files[kRecord]);
    ASSERT_EQ(record.defaults.size(), 2U);
    EXPECT_EQ(record.defaults[0].expires_at(), record.defaults[0].read_at + 1800s);
    EXPECT_EQ(record.defaults[1].lifetimes, (common::RouteLifetimes{1800, 1800}));
    EXPECT_EQ(record.defaults[1].expires_at(), record.defaults[0].expires_at() + 600s);
}

// Gone since the service wrote it, or made by somebody else, whose lines the service would not trust.
struct RecordingAnew : Recording, testing::WithParamInterface<bool> {};

TEST_P(RecordingAnew, ARecordThatIsGoneOrAStrangersIsMadeAnewWithWhatTheKillSwitchKnows) {
    const bool strangers = GetParam();
    system.files[kRecord] = services_record;
    KillSwitch kill_switch(system, {.record_path = kRecord});
    if (strangers) {
        system.strangers_files.insert(kRecord);
    } else {
        system.files.erase(kRecord);
    }
    kill_switch.evaluate("start");

    const common::RouteRecord record = common::parse_route_record(system.files[kRecord]);
    EXPECT_EQ(record.boot, system.boot_mark());
    EXPECT_EQ(record.defaults, (std::vector{to_recorded(ipv4_default, {}), to_recorded(ipv6_default, {})}));
    EXPECT_TRUE(system.strangers_files.empty());
    EXPECT_EQ(std::ranges::count(system.table, 0, &Route::prefix_length), 0);
}

// Gone, or a stranger's.
INSTANTIATE_TEST_SUITE_P(GoneOrAStrangers, RecordingAnew, testing::Bool());

// A power cut as a line is written leaves it without its line feed: it is passed over, though what is left of it may
// read as a route, and the next route begins a line of its own rather than joining it.
TEST_F(Recording, ATornLastLineIsPassedOverAndTheNextRouteBeginsALineOfItsOwn) {
    const std::string ipv6_line = common::default_route_line(to_recorded(ipv6_default, system.wall_clock));

    const std::string torn_as_a_route = services_record + ipv6_line.substr(0, ipv6_line.find(" 25 ") + 3);
    ASSERT_EQ(common::parse_route_record(torn_as_a_route).defaults.size(), 1U);

    system.files[kRecord] = services_record + ipv6_line.substr(0, ipv6_line.find("fe80") + 3);
    KillSwitch kill_switch(system, {.record_path = kRecord});
    kill_switch.evaluate("start");

    const common::RouteRecord record = common::parse_route_record(system.files[kRecord]);
    ASSERT_EQ(record.defaults.size(), 2U) << system.files[kRecord];
    EXPECT_EQ(record.defaults[0], to_recorded(ipv4_default, {}));
    EXPECT_EQ(record.defaults[1], to_recorded(ipv6_default, system.wall_clock));
    EXPECT_TRUE(system.files[kRecord].ends_with("\n" + ipv6_line));
}

TEST_F(Recording, ARouteThatCannotBeRecordedIsDeletedAllTheSame) {
    system.append_error = 112;
    KillSwitch kill_switch(system, {.record_path = "killswitch.restore"});
    kill_switch.evaluate("start");
    const std::string text = "0.0.0.0/0 via 192.168.1.1 if 1 metric 25 Dhcp";
    EXPECT_EQ(std::ranges::count(system.lines, "recording " + text + " in killswitch.restore failed: 112"), 1);
    EXPECT_EQ(std::ranges::count(system.lines, "deleted " + text + " on Ethernet"), 1);
    EXPECT_EQ(std::ranges::count(system.table, 0, &Route::prefix_length), 0);
    EXPECT_TRUE(system.files["killswitch.restore"].empty());
}

TEST_F(Watching, RetriesAFailedDeletionAndReportsAFailedRestore) {
    const Route uplink = system.table[0];
    const std::string text = "0.0.0.0/0 via 192.168.1.1 if 1 metric 25 Dhcp";
    const Route tunnel = system.table[1];
    system.table.pop_back();
    system.change_error = 5;
    kill_switch.route_changed(RouteChange::deleted, tunnel);
    EXPECT_EQ(system.take_lines().back(), "deleting " + text + " on Ethernet failed: 5");

    system.change_error = 0;
    kill_switch.route_changed(RouteChange::added, tunnel);
    kill_switch.route_changed(RouteChange::added, uplink);
    system.change_error = 87;
    kill_switch.stop();
    EXPECT_EQ(system.lines, (Lines{"route added 0.0.0.0/1 via 0.0.0.0 if 2 metric 25 Dhcp (noted)",
                                   "deleted " + text + " on Ethernet", "stopping, armed: putting 1 route(s) back",
                                   "restoring " + text + " failed: 87", "stopped"}));
}

}  // namespace
}  // namespace killswitch
