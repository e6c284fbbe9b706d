#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <tuple>

#include "common/text.h"
#include "helper/engines/file/connection_file.h"
#include "helper/engines/network/killswitch_record.h"
#include "helper/engines/network/proxy_choice.h"
#include "helper/engines/network/put_back_failures.h"
#include "helper/engines/network/route_record.h"
#include "helper/engines/network/sharing_rules.h"
#include "helper/engines/tun/tun_command.h"

namespace lumrel {
namespace {

using common::IpAddress;
using common::IpRange;

route make_route(uint64_t luid, const char* destination, const char* next_hop = "0.0.0.0") {
    return {luid, IpRange::parse(destination).value(), IpAddress::parse(next_hop).value()};
}

TEST(ProxyChoice, FollowsTheDirectivesAndGivesWinHttpOnlyTheEngine) {
    const std::pair<const char*, const char*> cases[] = {
        {"", "none"},
        {";lumrel setproxy\n;lumrel omitsystemproxy", "none"},
        {";lumrel setproxy", "proxiesup http 127.0.0.1 2 socks 127.0.0.1 1 | 127.0.0.1:2"},
        {";lumrel sethproxy", "hproxyup 127.0.0.1 2 | 127.0.0.1:2"},
        {";lumrel setsproxy", "sproxyup 127.0.0.1 1 | "},
        {";lumrel setproxy [fd00::1]:80", "proxyup [fd00::1] 80 | "},
        {";lumrel setproxy\n;lumrel setpac", "pacup http://own | 127.0.0.1:2"},
        {";lumrel setpac https://a.example/p", "pacup https://a.example/p | "},
    };
    for (const auto& [file, expected] : cases) {
        config_contents config;
        read_connection_file(config, file);
        const auto choice = choose_system_proxy(config, {.socks = 1, .http = 2}, "http://own");
        EXPECT_EQ(choice ? common::join(choice->arguments, " ") + " | " + choice->machine_proxy : "none", expected);
    }
}

TEST(Sharing, LetsOnlyTheLocalSubnetThroughTheFirewallAndOnlyToTheEngine) {
    const std::string rule =
        "add rule name=Velquin shared proxy dir=in action=allow "
        R"(program=C:\Program Files\Velquin\engine.exe )";
    const std::string from_local_subnet = " remoteip=localsubnet profile=any enable=yes";
    const std::pair<std::vector<uint16_t>, const char*> cases[] = {
        {{16005, 16005}, "16005"},
        {{16006, 16005}, "16005,16006"},
    };
    for (const auto& [ports, listed] : cases) {
        const auto rules = sharing_rule_additions({"C:/Program Files/Velquin/engine.exe", ports});
        ASSERT_EQ(rules.size(), 2u);
        EXPECT_EQ(common::join(rules[0], " "), rule + "protocol=TCP" + from_local_subnet + " localport=" + listed);
        EXPECT_EQ(common::join(rules[1], " "), rule + "protocol=UDP" + from_local_subnet) << "to the datagram relay";
    }
    EXPECT_EQ(common::join(sharing_rule_removal(), " "), "delete rule name=Velquin shared proxy");
    EXPECT_EQ(common::join(sharing_rule_listing(), " "), "show rule name=Velquin shared proxy");
}

TEST(Sharing, TakesNetshsFailureForNoRuleOnlyWhileTheFirewallServiceRanThroughout) {
    constexpr std::optional<uint32_t> kEndless;  // terminated at its time limit, or never started
    const std::pair<listing_answer, std::optional<bool>> cases[] = {
        {{true, 0, true}, true},                 // listed
        {{false, 0, false}, true},               // listed, however the service looked
        {{true, 1, true}, false},                // no rule matches
        {{false, 1, true}, std::nullopt},        // still starting when asked
        {{true, 1, false}, std::nullopt},        // stopped meanwhile
        {{false, 1, false}, std::nullopt},       // stopped
        {{true, 2, true}, std::nullopt},         // another failure
        {{true, kEndless, true}, std::nullopt},  // no answer
    };
    for (const auto& [answer, left] : cases) {
        EXPECT_EQ(sharing_rules_left(answer), left)
            << answer.service_ran_before << " " << answer.exit_code.value_or(999) << " " << answer.service_ran_after;
    }
}

TEST(TunMode, BypassedRangesSpareTheTunnelsOwnAddresses) {
    config_contents config;
    read_connection_file(
        config, ";lumrel bypass cidr 10.9.9.9/8\n;lumrel bypass cidr 198.0.0.0/8\n;lumrel bypass ip 10.255.0.1");
    const std::vector<IpRange> ranges = ranges_outside_tunnel(config, {{IpAddress::parse("2001:db8::1").value()}});
    const auto is_outside = [&ranges](const char* text) {
        return std::ranges::any_of(ranges,
                                   [text](const IpRange& range) { return range.contains(*IpAddress::parse(text)); });
    };
    for (const char* text : {"10.0.0.0", "10.255.0.0", "10.255.0.2", "10.255.255.255", "198.20.0.0", "2001:db8::1"}) {
        EXPECT_TRUE(is_outside(text)) << text;
    }
    for (const char* text : {"10.255.0.1", "198.18.0.0", "198.19.255.53", "11.0.0.0"})
        EXPECT_FALSE(is_outside(text)) << text;
}

TEST(Routes, OnlyWhatDependsOnADefaultRouteNeedsOneOfItsOwn) {
    const route table[] = {make_route(1, "0.0.0.0/0", "192.168.1.1"), make_route(1, "192.168.1.0/24"),
                           make_route(2, "128.0.0.0/1")};
    const auto depends = [&table](const char* range) {
        return depends_on_catch_all(IpRange::parse(range).value(), table);
    };
    EXPECT_TRUE(depends("203.0.113.1"));
    EXPECT_TRUE(depends("192.168.0.0/16"));
    EXPECT_FALSE(depends("192.168.1.7"));
    EXPECT_FALSE(depends("127.0.0.1"));
}

TEST(Routes, AnEnginesRouteToItsServerIsTakenAndOneThatWasThereBeforeIsNot) {
    const IpRange servers[] = {IpRange::parse("203.0.113.30").value(), IpRange::parse("2001:db8::30").value()};
    const route users_own = make_route(1, "203.0.113.30/32", "192.168.1.254");
    const route engines = make_route(1, "203.0.113.30/32", "192.168.1.1");
    const route engines_v6 = make_route(1, "2001:db8::30/128", "fe80::1");
    const route before[] = {make_route(1, "0.0.0.0/0", "192.168.1.1"), users_own};
    const route table[] = {
        before[0], users_own, engines, make_route(9, "0.0.0.0/1"), make_route(1, "203.0.113.0/24", "192.168.1.1"),
        engines_v6};
    EXPECT_EQ(new_host_routes(servers, before, table), (std::vector{engines, engines_v6}));
    EXPECT_TRUE(new_host_routes(servers, table, table).empty());
}

TEST(Routes, ALostDefaultRouteComesBackOnlyOnTheSameNetwork) {
    const route lost = make_route(1, "0.0.0.0/0", "192.168.1.1");
    const network_record record =
        common::parse_route_record("junk\n" + common::route_record_text({.defaults = {lost}}) + "default 1");
    const auto restored = [&record](const std::vector<route>& table) { return lost_default_routes(record, table); };
    EXPECT_EQ(restored({make_route(1, "192.168.1.0/24")}), std::vector{lost});
    EXPECT_TRUE(restored({make_route(1, "10.0.0.0/24")}).empty());
    EXPECT_TRUE(restored({make_route(2, "192.168.1.0/24")}).empty());
    EXPECT_TRUE(restored({make_route(1, "192.168.1.0/24"), lost}).empty());
}

// Another network with the same subnet has a router of its own: the recorded one would be a second way out there, to
// a router that may be anybody's. Only a default by a router that the record holds leaves room for the others.
TEST(Routes, ALostDefaultRouteStaysAwayWhereItsAdapterHasAnotherRoutersDefaultOfItsFamily) {
    const route first = make_route(1, "0.0.0.0/0", "192.168.1.1");
    const route first_v6 = make_route(1, "::/0", "fe80::1");
    const route later = make_route(1, "0.0.0.0/0", "192.168.1.254");  // came while armed, and was recorded
    const route link = make_route(1, "192.168.1.0/24");
    const route link_v6 = make_route(1, "fe80::/64");
    const route other_router = make_route(1, "0.0.0.0/0", "192.168.1.254");
    const route other_router_v6 = make_route(1, "::/0", "fe80::254");

    const std::tuple<network_record, std::vector<route>, std::vector<route>> cases[] = {
        {{.defaults = {first, first_v6}}, {link, link_v6, other_router}, {first_v6}},
        {{.defaults = {first, first_v6}}, {link, link_v6, other_router_v6}, {first}},
        {{.defaults = {first, first_v6}}, {link, link_v6, other_router, other_router_v6}, {}},
        {{.defaults = {first, first_v6}}, {link, link_v6, make_route(1, "0.0.0.0/0")}, {first_v6}},  // on the link
        {{.defaults = {first, first_v6}}, {link, link_v6, make_route(2, "0.0.0.0/0", "10.99.0.1")}, {first, first_v6}},
        {{.defaults = {first, first_v6}},
         {link, link_v6, make_route(1, "0.0.0.0/1", "192.168.1.254")},
         {first, first_v6}},
        {{.defaults = {first, later}}, {link, later}, {first}},
        {{.defaults = {first, later}}, {link}, {first, later}},
    };
    for (const auto& [record, table, lost] : cases) {
        EXPECT_EQ(lost_default_routes(record, table), lost) << table.size() << " " << record.defaults.size();
    }
}

// Each recorded route is matched as it was recorded: another router's default, or the same destination on another
// adapter, is not the one that was taken away.
TEST(Routes, ARecordedRouteIsBackOnlyWhenItsDestinationNextHopAndAdapterAre) {
    const route first = make_route(1, "0.0.0.0/0", "192.168.1.1");
    const route second = make_route(1, "0.0.0.0/0", "192.168.1.254");
    const route first_v6 = make_route(1, "::/0", "fe80::1");
    const route second_v6 = make_route(1, "::/0", "fe80::254");
    const network_record record{.defaults = {first, second, first_v6, second_v6}};
    const route link = make_route(1, "192.168.1.0/24");
    const route link_v6 = make_route(1, "fe80::/64");

    const std::pair<std::vector<route>, std::vector<route>> cases[] = {
        {{link, link_v6}, {first, second, first_v6, second_v6}},
        {{link, link_v6, first, first_v6}, {second, second_v6}},  // the first router's lease came back
        {{link, link_v6, second, second_v6, first, first_v6}, {}},
        {{link, link_v6, make_route(2, "0.0.0.0/0", "192.168.1.1"), make_route(1, "0.0.0.0/0")},
         {first, second, first_v6, second_v6}},
    };
    for (const auto& [table, missing] : cases) {
        EXPECT_EQ(missing_routes(record.defaults, table), missing) << table.size();
    }
    // The last table's default on the link is a router that the record does not hold: only IPv6 goes back there.
    for (const auto& [table, missing] : std::span(cases).first(3)) {
        EXPECT_EQ(lost_default_routes(record, table), missing) << table.size();
    }
    EXPECT_EQ(lost_default_routes(record, cases[3].first), (std::vector{first_v6, second_v6}));
}

// Of the host routes that come by the way out while a connection runs, only those to its own hosts go with it.
TEST(Routes, TheHostRoutesThatCameByTheWayOutOfBeforeToTheConnectionsHostsAreItsOwn) {
    const route uplink = make_route(1, "0.0.0.0/0", "192.168.1.1");
    const route uplink_v6 = make_route(1, "::/0", "fe80::1");
    const route users_own = make_route(1, "198.51.100.7/32", "192.168.1.1");
    const route before[] = {uplink, uplink_v6, make_route(1, "192.168.1.0/24"), users_own};
    const route first = make_route(1, "203.0.113.30/32", "192.168.1.1");
    const route second = make_route(1, "203.0.113.32/32", "192.168.1.1");
    const route second_v6 = make_route(1, "2001:db8::32/128", "fe80::1");
    const route somebody_elses = make_route(1, "198.51.100.99/32", "192.168.1.1");
    const route somebody_elses_v6 = make_route(1, "2001:db8::99/128", "fe80::1");
    const route not_by_the_way_out[] = {
        make_route(9, "0.0.0.0/1"),                       // the tunnel's
        make_route(9, "10.255.0.1/32", "10.255.0.254"),   // through the tunnel
        make_route(1, "203.0.113.0/24", "192.168.1.1"),   // a network, not a host
        make_route(2, "203.0.113.33/32", "192.168.1.1"),  // another adapter's
        make_route(1, "203.0.113.34/32", "192.168.1.9"),  // another gateway's
        make_route(1, "192.168.1.7/32"),                  // on the link
    };
    std::vector<route> table(std::begin(before), std::end(before));
    table.insert(table.end(), {first, somebody_elses, second, second_v6, somebody_elses_v6});
    table.insert(table.end(), std::begin(not_by_the_way_out), std::end(not_by_the_way_out));
    EXPECT_EQ(new_routes_by_way_out(before, table),
              (std::vector{first, somebody_elses, second, second_v6, somebody_elses_v6}));

    const auto addresses = [](std::initializer_list<const char*> texts) {
        std::vector<IpAddress> parsed;
        for (const char* text : texts) parsed.push_back(IpAddress::parse(text).value());
        return parsed;
    };
    const std::pair<std::vector<IpAddress>, std::vector<route>> cases[] = {
        {addresses({"203.0.113.30", "203.0.113.32", "2001:db8::32"}), {first, second, second_v6}},
        {addresses({"203.0.113.30"}), {first}},  // the second server had not answered yet
        {addresses({"203.0.113.33", "203.0.113.34", "198.51.100.7", "192.168.1.7"}), {}},
        {{}, {}},
    };
    for (const auto& [servers, own] : cases) {
        EXPECT_EQ(new_server_routes(servers, before, table), own) << servers.size();
        EXPECT_TRUE(new_server_routes(servers, table, table).empty());
        EXPECT_TRUE(new_server_routes(servers, {}, table).empty());
    }
}

// A record of an older version holds the host routes that anybody added by the way out while a connection ran.
TEST(Routes, TheAddedHostRoutesOfARecordOfAnOlderVersionHaveNoKnownOwner) {
    const route servers = make_route(1, "203.0.113.30/32", "192.168.1.1");
    const route outside_tunnel = make_route(1, "10.0.0.0/8", "192.168.1.1");
    const route servers_v6 = make_route(1, "2001:db8::30/128", "fe80::1");
    const network_record current{.added = {servers, outside_tunnel, servers_v6}, .added_are_own = true};
    network_record older = current;
    older.added_are_own = false;

    const std::pair<std::string, std::vector<route>> cases[] = {
        {common::route_record_text(current), {}},
        {common::route_record_text(older), {servers, servers_v6}},
        {"added 1 203.0.113.30/32 192.168.1.1 0\nadded 1 10.0.0.0/8 192.168.1.1 0\n", {servers}},
        {"boot 133000000000000000\nadded-are-own\nadded 1 203.0.113.30/32 192.168.1.1 0\n", {}},
    };
    for (const auto& [text, unknown] : cases) {
        const network_record record = common::parse_route_record(text);
        EXPECT_EQ(added_of_unknown_owner(record), unknown) << text;
        EXPECT_FALSE(record.added.empty()) << text;
    }
    EXPECT_TRUE(common::route_record_text(current).starts_with("added-are-own\n"));
    EXPECT_EQ(common::route_record_text(older).find("added-are-own"), std::string::npos);
}

TEST(Routes, ARecordedRouteKeepsItsLifetimesAndComesBackWithWhatIsLeftOfThem) {
    using namespace std::chrono_literals;
    const std::chrono::sys_seconds read_at(1'700'000'000s);
    route advertised = make_route(7, "::/0", "fe80::1");
    advertised.lifetimes = {1800, 600};
    advertised.read_at = read_at;
    const route by_hand = make_route(1, "0.0.0.0/0", "192.168.1.1");

    const network_record record =
        common::parse_route_record(common::route_record_text({.defaults = {advertised, by_hand}}));
    ASSERT_EQ(record.defaults.size(), 2U);
    EXPECT_EQ(record.defaults[0].lifetimes, advertised.lifetimes);
    EXPECT_EQ(record.defaults[0].read_at, read_at);

    // What an older version wrote: no lifetimes, which it put back for ever.
    const network_record older =
        common::parse_route_record("default 1 0.0.0.0/0 192.168.1.1 25\ndefault 1 ::/0 fe80::1 25 9");
    ASSERT_EQ(older.defaults.size(), 1U);
    EXPECT_TRUE(older.defaults[0].lifetimes.is_immortal());

    const std::pair<route, std::optional<common::RouteLifetimes>> cases[] = {
        {advertised, common::RouteLifetimes{1500, 300}},
        {by_hand, common::RouteLifetimes{}},
        {older.defaults[0], common::RouteLifetimes{}},
    };
    for (const auto& [recorded, left] : cases) {
        const auto put_back = route_to_put_back(recorded, read_at + 300s);
        EXPECT_EQ(put_back ? std::optional(put_back->lifetimes) : std::nullopt, left) << recorded.destination.text();
        if (put_back) {
            EXPECT_EQ(*put_back, recorded);
        }
    }
    EXPECT_FALSE(route_to_put_back(advertised, read_at + 1800s));

    // A kill switch records a route again when it came back renewed: the record that lives longest is put back.
    route renewed = advertised;
    renewed.lifetimes = {1800, 1800};
    renewed.read_at = read_at + 600s;
    route remainder = advertised;
    remainder.lifetimes = {1500, 300};
    remainder.read_at = read_at + 300s;
    const std::vector<route> chosen = longest_lived(std::vector{advertised, by_hand, renewed, remainder});
    ASSERT_EQ(chosen.size(), 2U);
    EXPECT_EQ(chosen[0].read_at, renewed.read_at);
    EXPECT_EQ(chosen[1].interface_luid, by_hand.interface_luid);
    EXPECT_TRUE(route_to_put_back(chosen[0], read_at + 1800s));
}

// A dead kill switch holds the network closed only while no default route is on an adapter that it would watch, by
// whatever router: one that is back, in either family, or one of another adapter, lets traffic leave.
TEST(KillSwitchRecord, ClosesTheNetworkOnlyWhileNoWatchedAdapterHasADefaultAndOnlyInItsOwnStartOfWindows) {
    const route ipv4 = make_route(1, "0.0.0.0/0", "192.168.1.1");
    const route ipv6 = make_route(1, "::/0", "fe80::1");
    const std::vector<route> on_link = {make_route(1, "192.168.1.0/24"), make_route(1, "fe80::/64", "::")};
    constexpr uint64_t kEthernet = 1, kWifi = 2, kTunnel = 3;
    const std::vector<uint64_t> watched = {kEthernet, kWifi};
    const std::pair<std::vector<route>, bool> tables[] = {
        {on_link, true},
        {{}, true},
        {{on_link[0], make_route(kEthernet, "::/0", "fe80::1")}, false},     // the same router advertised itself again
        {{on_link[0], make_route(kEthernet, "::/0", "fe80::99")}, false},    // another one on that network
        {{on_link[0], make_route(kWifi, "0.0.0.0/0", "10.99.0.1")}, false},  // another adapter that it would watch
        {{on_link[0], make_route(kTunnel, "0.0.0.0/0", "10.8.0.1")}, true},  // a tunnel's
        {{on_link[0], make_route(kEthernet, "0.0.0.0/1", "0.0.0.0")}, true},
    };
    const network_record taken{.defaults = {ipv4, ipv6}};
    for (const auto& [table, closes] : tables) {
        EXPECT_EQ(record_closes_network(taken, table, watched), closes) << table.size();
    }
    EXPECT_FALSE(record_closes_network({}, on_link, watched));  // it had taken nothing
    // Without a reading of the adapters, those whose defaults it took stand for them.
    EXPECT_EQ(recorded_adapters(taken), (std::vector<uint64_t>{kEthernet, kEthernet}));
    EXPECT_TRUE(record_closes_network(taken, tables[4].first, recorded_adapters(taken)));

    const network_record record =
        common::parse_route_record(common::route_record_text({.defaults = {ipv4, ipv6}, .boot = "133000000000000000"}));
    EXPECT_EQ(record.defaults, (std::vector{ipv4, ipv6}));
    EXPECT_FALSE(is_of_earlier_boot(record, "133000000000000000"));
    EXPECT_TRUE(is_of_earlier_boot(record, "133000000900000000"));
    // What a running version wrote has no mark, and a computer that cannot tell its start has none either.
    EXPECT_FALSE(is_of_earlier_boot(common::parse_route_record(common::route_record_text({.defaults = {ipv4}})),
                                    "133000000900000000"));
    EXPECT_FALSE(is_of_earlier_boot(record, ""));
}

// What a dead kill switch holds closed is what it took, in its own record, and what a teardown left to it in the
// connection's record; the defaults that a running connection's engine took are that connection's to put back while
// the engine runs.
TEST(KillSwitchRecord, HoldsWhatItTookAndWhatATeardownLeftToItButNotWhatARunningConnectionsEngineTook) {
    using holder = common::DefaultsHolder;
    constexpr uint64_t kEthernet = 1, kTunnel = 3;
    const std::vector<uint64_t> watched = {kEthernet};
    const route ipv4 = make_route(kEthernet, "0.0.0.0/0", "192.168.1.1");
    const route ipv6 = make_route(kEthernet, "::/0", "fe80::1");
    const std::vector<route> on_link = {make_route(kEthernet, "192.168.1.0/24")};
    const std::vector<route> back_on_it = {on_link[0], ipv6};
    const std::vector<route> on_another = {on_link[0], make_route(kTunnel, "0.0.0.0/0", "10.8.0.1")};

    const network_record took_both{.defaults = {ipv4, ipv6}};
    const network_record took_one{.defaults = {ipv6}};
    const network_record took_none{};
    const network_record left{.defaults = {ipv4, ipv6}, .added_are_own = true, .defaults_holder = holder::killswitch};
    const network_record running{.added = {make_route(kEthernet, "203.0.113.30/32", "192.168.1.1")},
                                 .defaults = {ipv4, ipv6},
                                 .added_are_own = true,
                                 .defaults_holder = holder::connection};
    const network_record no_connection{};

    using enum killswitch_hold;
    constexpr bool kEngineRuns = true, kEngineEnded = false;
    const std::tuple<const char*, network_record, network_record, bool, killswitch_hold, killswitch_hold,
                     killswitch_hold>
        cases[] = {
            // own, connection's, whether the engine that takes defaults runs: closed as left, with a default back on a
            // watched adapter, on another adapter
            {"what it took", took_both, no_connection, kEngineRuns, closed, reopened, closed},
            {"what a teardown left", took_none, left, kEngineRuns, closed, reopened, closed},
            {"what a teardown left, no engine", took_none, left, kEngineEnded, closed, reopened, closed},
            {"a running connection's", took_none, running, kEngineRuns, nothing, nothing, nothing},
            // Its tunnel has died, and its teardown is yet to come: that leaves them to the kill switch.
            {"a connection's whose engine has ended", took_none, running, kEngineEnded, closed, reopened, closed},
            {"both", took_one, left, kEngineRuns, closed, reopened, closed},
            {"what it took beside a running connection", took_one, running, kEngineRuns, closed, reopened, closed},
            {"neither", took_none, no_connection, kEngineRuns, nothing, nothing, nothing},
            {"neither, no engine", took_none, no_connection, kEngineEnded, nothing, nothing, nothing},
        };
    for (const auto& [name, own, connection, engine_runs, as_left, back, elsewhere] : cases) {
        const network_record held = held_by_killswitch(own, connection, engine_runs);
        EXPECT_EQ(hold_of(held, on_link, watched), as_left) << name;
        EXPECT_EQ(hold_of(held, back_on_it, watched), back) << name;
        EXPECT_EQ(hold_of(held, on_another, watched), elsewhere) << name;
        // Without a reading of the adapters, those whose defaults it holds stand for them.
        EXPECT_EQ(hold_of(held, on_link, recorded_adapters(held)), as_left) << name;
    }
    EXPECT_EQ(held_by_killswitch(took_one, left, kEngineRuns).defaults, (std::vector{ipv6, ipv4, ipv6}));
}

// Whose the defaults of a connection's record are is a line that older readers pass over. What an older version
// wrote says nothing of it: its teardown left the defaults for the kill switch alone in a record that told its added
// routes to be its own, and a running connection's record held the routes that it added too.
TEST(KillSwitchRecord, TellsADefaultLeftToItFromAConnectionsInRecordsOfEitherVersion) {
    using holder = common::DefaultsHolder;
    const route ipv4 = make_route(1, "0.0.0.0/0", "192.168.1.1");
    const route server = make_route(1, "203.0.113.30/32", "192.168.1.1");
    const std::pair<std::string, bool> cases[] = {
        {common::route_record_text({.defaults = {ipv4}, .defaults_holder = holder::killswitch}), true},
        {common::route_record_text({.defaults = {ipv4}, .defaults_holder = holder::connection}), false},
        {common::route_record_text({.added = {server}, .defaults_holder = holder::killswitch}), false},
        {common::route_record_text({.added = {server}, .defaults = {ipv4}, .defaults_holder = holder::connection}),
         false},
        // As older versions wrote them: a teardown's, a running connection's, one with what could not be put back,
        // and one of a version before added routes were told to be the connection's.
        {"boot 133000000000000000\nadded-are-own\ndefault 1 0.0.0.0/0 192.168.1.1 0\n", true},
        {"boot 133000000000000000\nadded-are-own\nadded 1 203.0.113.30/32 192.168.1.1 0\n"
         "default 1 0.0.0.0/0 192.168.1.1 0\n",
         false},
        {"boot 133000000000000000\ndefault 1 0.0.0.0/0 192.168.1.1 0\n", false},
        {"added 1 203.0.113.30/32 192.168.1.1 0\ndefault 1 0.0.0.0/0 192.168.1.1 0\n", false},
        {"boot 133000000000000000\nadded-are-own\n", false},
        // A holder that this version does not know of is read as unknown.
        {"added-are-own\ndefaults-of somebody\ndefault 1 0.0.0.0/0 192.168.1.1 0\n", true},
    };
    for (const auto& [text, left] : cases) {
        const network_record record = common::parse_route_record(text);
        EXPECT_EQ(defaults_left_to_killswitch(record), left) << text;
    }
    EXPECT_EQ(common::route_record_text({.defaults = {ipv4}, .boot = "1", .defaults_holder = holder::killswitch}),
              "boot 1\ndefaults-of killswitch\n" + common::default_route_line(ipv4));
    EXPECT_EQ(common::route_record_text({.defaults = {ipv4}}), common::default_route_line(ipv4));
}

// The defaults that could not go back as a connection's record was undone stay whose they were in the record as read:
// the undoing leaves an older version's host routes of unknown owner in place, which makes what it acts on look like
// what that version's teardown left to a kill switch.
TEST(KillSwitchRecord, DefaultsThatCouldNotGoBackStayWhoseTheyWereAsTheRecordWasRead) {
    using holder = common::DefaultsHolder;
    const std::pair<std::string, holder> cases[] = {
        {"boot 1\nadded-are-own\ndefaults-of killswitch\ndefault 1 0.0.0.0/0 192.168.1.1 0\n", holder::killswitch},
        {"boot 1\nadded-are-own\ndefaults-of connection\ndefault 1 0.0.0.0/0 192.168.1.1 0\n", holder::connection},
        {"boot 1\nadded-are-own\ndefault 1 0.0.0.0/0 192.168.1.1 0\n", holder::killswitch},
        {"boot 1\nadded-are-own\nadded 1 203.0.113.30/32 192.168.1.1 0\ndefault 1 0.0.0.0/0 192.168.1.1 0\n",
         holder::connection},
        // A running connection's of a version before added routes were told to be its own: its host routes alone.
        {"boot 1\nadded 1 203.0.113.30/32 192.168.1.1 0\ndefault 1 0.0.0.0/0 192.168.1.1 0\n", holder::connection},
        {"added 1 203.0.113.30/32 192.168.1.1 0\nadded 1 2001:db8::30/128 fe80::1 0\ndefault 1 ::/0 fe80::1 0\n",
         holder::connection},
        // What such a version could not put back: the defaults alone.
        {"boot 1\ndefault 1 0.0.0.0/0 192.168.1.1 0\n", holder::connection},
        {"added 1 10.0.0.0/8 192.168.1.1 0\ndefault 1 0.0.0.0/0 192.168.1.1 0\n", holder::connection},
    };
    for (const auto& [text, whose] : cases) {
        const network_record as_read = common::parse_route_record(text);
        const auto [acted_on, kept] = undoing_of(as_read);
        EXPECT_EQ(kept.defaults_holder, whose) << text;
        EXPECT_TRUE(kept.added.empty() && kept.defaults.empty() && kept.added_are_own) << text;
        // It acts on all but what an older version could not tell was the connection's, and puts back all it recorded.
        EXPECT_TRUE(acted_on.added_are_own && added_of_unknown_owner(acted_on).empty()) << text;
        EXPECT_EQ(acted_on.defaults, as_read.defaults) << text;
    }
}

// Once a stop has ended a kill switch's own record, the defaults that a teardown left to it and the stop could not put
// back go back at the service's look as far as they may: each family on its own, only on the network it was taken
// from, and only from a record whose defaults are the kill switch's. A running connection's stay its own, in TUN mode
// or not.
TEST(KillSwitchRecord, WhatAStopCouldNotPutBackOfWhatWasLeftToItGoesBackWhereItMay) {
    using holder = common::DefaultsHolder;
    constexpr uint64_t kEthernet = 1, kWifi = 2, kTunnel = 3;
    const route ipv4 = make_route(kEthernet, "0.0.0.0/0", "192.168.1.1");
    const route ipv6 = make_route(kEthernet, "::/0", "fe80::1");
    const route link = make_route(kEthernet, "192.168.1.0/24");
    const route link_v6 = make_route(kEthernet, "fe80::/64");
    const route halves[] = {make_route(kTunnel, "0.0.0.0/1", "10.0.0.1"),
                            make_route(kTunnel, "128.0.0.0/1", "10.0.0.1")};
    const route server = make_route(kEthernet, "203.0.113.30/32", "192.168.1.1");

    const std::pair<const char*, network_record> shapes[] = {
        {"left by a teardown",
         {.defaults = {ipv4, ipv6}, .added_are_own = true, .defaults_holder = holder::killswitch}},
        {"left by a teardown of an older version", {.defaults = {ipv4, ipv6}, .added_are_own = true}},
        {"one family left", {.defaults = {ipv6}, .added_are_own = true, .defaults_holder = holder::killswitch}},
        {"a running connection's",
         {.added = {server}, .defaults = {ipv4, ipv6}, .added_are_own = true, .defaults_holder = holder::connection}},
        {"a running connection's of an older version", {.added = {server}, .defaults = {ipv4, ipv6}}},
        {"what an older version could not put back", {.defaults = {ipv4, ipv6}}},
        {"nothing", {}},
    };
    std::vector<route> on_link = {link, link_v6};
    std::vector<route> in_tun_mode = on_link;
    in_tun_mode.insert(in_tun_mode.end(), std::begin(halves), std::end(halves));
    const std::pair<const char*, std::vector<route>> tables[] = {
        {"both away", on_link},
        {"both away beside a tunnel's halves", in_tun_mode},
        {"IPv4 back by itself", {link, link_v6, ipv4}},
        {"IPv6 back by itself", {link, link_v6, ipv6}},
        {"another router's IPv4", {link, link_v6, make_route(kEthernet, "0.0.0.0/0", "192.168.1.254")}},
        {"another network", {make_route(kEthernet, "10.0.0.0/24"), link_v6}},
        {"the adapter gone, a Wi-Fi's default", {make_route(kWifi, "0.0.0.0/0", "10.99.0.1")}},
    };
    const auto goes_back = [&](const network_record& record, const std::vector<route>& table) {
        return defaults_left_to_killswitch(record) ? lost_default_routes(record, table) : std::vector<route>{};
    };
    const std::vector<route> both = {ipv4, ipv6}, only_ipv4 = {ipv4}, only_ipv6 = {ipv6}, none = {};
    // By table, for the records of each shape that are left to it: all of both families, and one family alone.
    const std::vector<route> expected[][2] = {
        {both, only_ipv6},      {both, only_ipv6},      {only_ipv6, only_ipv6}, {only_ipv4, none},
        {only_ipv6, only_ipv6}, {only_ipv6, only_ipv6}, {none, none},
    };
    for (size_t row = 0; row < std::size(tables); ++row) {
        const auto& [situation, table] = tables[row];
        for (const auto& [shape, record] : shapes) {
            const bool left = std::string_view(shape).starts_with("left by");
            const bool one_family = std::string_view(shape) == "one family left";
            const std::vector<route>& wanted = left ? expected[row][0] : one_family ? expected[row][1] : none;
            EXPECT_EQ(goes_back(record, table), wanted) << shape << ", " << situation;
        }
    }
}

// A failure to put a default back is told once while it lasts: again only with another reason, in a fresh log file,
// or by a service that has started anew and knows nothing yet; once the route has gone back or left its record, a
// failure of it is news again.
TEST(PutBackFailures, TellsEachFailureOnceWhileItLastsAndAgainOnlyWhenItChanges) {
    const route ipv4 = make_route(1, "0.0.0.0/0", "192.168.1.1");
    const route ipv6 = make_route(1, "::/0", "fe80::1");
    constexpr uint32_t kNotFound = 1168, kInvalid = 87;
    constexpr std::string_view kLeft = "network.restore", kOwn = "killswitch.restore";
    put_back_failures told;

    EXPECT_TRUE(told.is_news(kLeft, ipv4, kNotFound, 1));
    EXPECT_TRUE(told.is_news(kLeft, ipv6, kNotFound, 1));
    for (int look = 0; look < 3; ++look) {
        EXPECT_FALSE(told.is_news(kLeft, ipv4, kNotFound, 1)) << look;
        told.keep_only(kLeft, std::vector{ipv4, ipv6});
    }
    EXPECT_TRUE(told.is_news(kOwn, ipv4, kNotFound, 1));  // the same route in the kill switch's own record
    EXPECT_TRUE(told.all_told(kLeft, std::vector{ipv4, ipv6}, 1));
    EXPECT_FALSE(told.all_told(kLeft, std::vector{ipv4, ipv6}, 2));
    EXPECT_FALSE(told.all_told(kLeft, std::vector{ipv4, make_route(2, "0.0.0.0/0", "10.99.0.1")}, 1));

    EXPECT_TRUE(told.is_news(kLeft, ipv4, kInvalid, 1));  // another reason
    EXPECT_FALSE(told.is_news(kLeft, ipv4, kInvalid, 1));
    EXPECT_TRUE(told.is_news(kLeft, ipv4, kInvalid, 2));  // a fresh log file
    EXPECT_FALSE(told.is_news(kLeft, ipv4, kInvalid, 2));

    EXPECT_TRUE(told.forget(kLeft, ipv4));  // it went back
    EXPECT_FALSE(told.forget(kLeft, ipv4));
    EXPECT_TRUE(told.is_news(kLeft, ipv4, kInvalid, 2));
    told.keep_only(kLeft, std::vector{ipv4});  // IPv6 left the record: its adapter is on another network
    EXPECT_TRUE(told.is_news(kLeft, ipv6, kNotFound, 2));
    EXPECT_FALSE(told.is_news(kOwn, ipv4, kNotFound, 1));  // another record's failures stay

    EXPECT_TRUE(put_back_failures().is_news(kLeft, ipv4, kInvalid, 2));  // a service started anew
}

}  // namespace
}  // namespace lumrel
