#include "gui/shell/connection_view/connection_list.h"
#include "gui/shell/connection_view/fitted_text.h"
#include "gui/shell/connection_view/network_families.h"
#include "gui/shell/connection_view/server_list.h"
#include "tests/unit/gui/settings/model_fixture.h"

namespace {

class ListsTest : public test::ModelTest {
protected:
    // Called A, B, C and so on.
    ServerVector servers_with(const std::vector<int>& values, void (*set)(Server&, int)) const {
        ServerVector servers;
        for (const int value : values) {
            servers.push_back(new_server());
            servers.back()->set_name(std::wstring(1, static_cast<wchar_t>(L'A' + servers.size() - 1)));
            set(*servers.back(), value);
        }
        return servers;
    }

    static std::wstring titles(const ServerVector& servers, const ServerListOptions& options) {
        std::wstring joined;
        for (const ServerListItem& item : make_server_items(servers, options)) joined += item.title + L";";
        return joined;
    }
};

TEST_F(ListsTest, SlowServersKeepTheirOrderAndUnknownOnesComeLast) {
    const auto servers = servers_with({120, -1, 650, 500, 480, 35}, [](Server& s, int ping) { s.set_ping(ping); });
    EXPECT_EQ(titles(servers, {true, true}), L"(35 ms) F;(120 ms) A;(480 ms) E;(650 ms) C;(500 ms) D;(N/A) B;");
    EXPECT_EQ(titles(servers, {true, false}), L"A;B;C;D;E;F;");
}

TEST_F(ListsTest, TheFiveLastUsedServersComeFirst) {
    const auto used_at = [](Server& s, int time) { s.set_last_used(time); };
    EXPECT_EQ(titles(servers_with({1, 0, 7, 2, 5, 5, 3, 4}, used_at), {.last_used_first = true}), L"C;E;F;H;G;A;B;D;");
    EXPECT_EQ(titles(servers_with({0, 0, 9}, used_at), {.last_used_first = true}), L"C;A;B;");
}

TEST_F(ListsTest, IconsTellTheStatusAndBarsThePing) {
    server->set_status(ServerStatus::Offline);
    EXPECT_EQ(make_server_item(server, {}).icon, 22);
    server->set_status(static_cast<ServerStatus>(-7));
    EXPECT_EQ(make_server_item(server, {.shows_ping_bars = true}).icon, 15);

    const int32_t thresholds[] = {80, 160, 1000};
    const int cases[][3] = {{-1, 0, 0}, {80, 4, 3}, {101, 3, 2}, {400, 2, 1}, {401, 2, 0}, {900, 1, 0}};
    for (const auto& [ping, with_thresholds, without] : cases) {
        EXPECT_EQ(server_ping_bars(ping, thresholds), with_thresholds) << ping;
        EXPECT_EQ(server_ping_bars(ping, {}), without) << ping;
    }
}

TEST_F(ListsTest, ConnectionsAreOfferedGreyedOrHidden) {
    using enum ConnectionSelectability;
    using enum ConnectionType;
    const test::Lines over_ipv4 = {"remote=192.0.2.1 1194"};
    const struct {
        ConnectionType type;
        test::Lines lines;
        ConnectionSetting setting;
        ConnectionSelectability expected;
    } cases[] = {
        {OpenVPN, over_ipv4, {.compatible_only = true, .has_ipv4 = false}, hidden},
        {OpenVPN, over_ipv4, {.has_ipv4 = false}, selectable},
        {OpenVPN, over_ipv4, {.compatible_only = true}, selectable},
        {Sirrow, {"connect=[2001:db8::1]:443"}, {.compatible_only = true, .has_ipv6 = false}, hidden},
        {Sirrow, {"connect=[2001:db8::1]:443", "connect=192.0.2.1:443"}, {true, false, false}, hidden},
        {DNS, {}, {}, hidden},
        {Shadowsocks, {"redir=all"}, {.proxies_use_tun_mode = true}, hidden_in_tun_mode},
        {Shadowsocks, {"redir=all"}, {.is_windows_10 = false, .proxies_use_tun_mode = true}, selectable},
        {Shadowsocks, {}, {.proxies_use_tun_mode = true}, selectable},
        {Xray, {}, {.is_windows_10 = false}, needs_windows_10},
        {OpenVPN, {"auth-user-pass="}, {}, needs_credentials},
    };
    for (const auto& row : cases) {
        const auto connection = test::add_connection(server, row.type, row.lines);
        EXPECT_EQ(connection_selectability(*connection, row.setting), row.expected) << "row " << &row - cases;
    }
    const ConnectionListItems items = make_connection_items(*server, {.is_windows_10 = false});
    ASSERT_EQ(items.size(), std::size(cases) - 1);
    EXPECT_EQ(items[items.size() - 2].menu_text(), L"c (requires Windows 10 or newer)");
    EXPECT_EQ(items.back().menu_text(), L"c (needs credentials the configuration does not carry)");
}

// Each row is seen after the ones before it, by one memory.
TEST(NetworkFamilies, AClosedNetworkKeepsTheFamiliesItHadBeforeTheKillSwitchClosedIt) {
    constexpr NetworkFamilies kBoth, kNone{false, false}, kIpv4{true, false}, kIpv6{false, true};
    const struct {
        NetworkFamilies seen;
        bool kill_switch_armed;
        NetworkFamilies expected;
    } rows[] = {
        {kNone, true, kBoth},                         // nothing seen yet
        {kIpv4, false, kIpv4}, {kNone, true, kIpv4},  // the kill switch took the default away
        {kIpv6, true, kIpv6},                         // one came back beside it: that is what the network has
        {kNone, true, kIpv4},                         // and what is seen while it is armed teaches nothing
        {kNone, false, kNone},                        // without it, a network without a default has no family
        {kNone, true, kIpv4},                         // nor does a network that has none teach anything
        {kBoth, false, kBoth}, {kNone, true, kBoth},
    };
    NetworkFamilyMemory memory;
    for (const auto& row : rows) {
        EXPECT_EQ(memory.families(row.seen, row.kill_switch_armed), row.expected) << "row " << &row - rows;
    }
}

TEST(FittedText, KeepsTheLongestBeginningThatFits) {
    const auto measure = [](std::wstring_view text) { return 10 * static_cast<int>(text.size()); };
    const std::pair<int, const wchar_t*> cases[] = {
        {80, L"abc\U0001F600def"}, {79, L"abc..."}, {59, L"ab..."}, {30, L"..."}, {29, L""}, {-1, L""}};
    for (const auto& [width, expected] : cases) {
        EXPECT_EQ(fit_text_with_ellipsis(L"abc\U0001F600def", width, measure), expected) << width;
    }
}

}  // namespace
