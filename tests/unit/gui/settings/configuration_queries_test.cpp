#include "common/json_reading.h"
#include "tests/unit/gui/settings/model_fixture.h"

using enum ConnectionType;
using test::add_connection;

namespace {

using ConfigurationQueriesTest = test::ModelTest;

TEST_F(ConfigurationQueriesTest, GlobalListsComeFirstInTheOrderOfTheReferences) {
    *account->properties = {{"x", {test::property("x=")}}, {"y", {test::property("y=")}}};
    const auto global_secret = Secret::from_base64(L"ca.crt", "YQ==");
    const auto own_secret = Secret::from_base64(L"own.key", "Yg==");
    account->secrets = {{"keys", {global_secret}}, {"unused", {own_secret}}};
    const auto connection = add_connection(server, OpenVPN, {"own="});
    connection->add_secret(own_secret);
    connection->set_global_property_references({"y", "missing", "x", "y"});
    connection->set_global_secret_references({"keys"});

    EXPECT_EQ(test::keys(connection->resolved_properties()), (test::Lines{"y", "x", "y", "own"}));
    EXPECT_EQ(connection->resolved_secrets(), (SecretList{global_secret, own_secret}));
    account.reset();
    EXPECT_EQ(test::keys(connection->resolved_properties()), test::Lines{"own"});
    server.reset();
    EXPECT_TRUE(connection->resolved_properties().empty());
    EXPECT_TRUE(connection->resolved_secrets().empty());
}

TEST_F(ConfigurationQueriesTest, FindsDirectivesAmongTheEnabledLines) {
    using enum ProxyDirective;
    const struct {
        test::Lines properties;
        bool redirect;
        ProxyDirective proxy;
    } cases[] = {
        {{"redir="}, true, None},
        {{" redir=all ", ";lumrel=sethproxy"}, true, Single},
        {{"!redir=", "blob:redir", "redirect-gateway=def1"}, false, None},
        {{";lumrel setproxy=", ";lumrel=setsproxy"}, false, None},
        {{";lumrel=setproxy 127.0.0.1:8080", ";lumrel=setpacket"}, false, None},
        {{";lumrel=setproxy", ";lumrel=setpac file"}, false, Pac},
    };
    for (const auto& [properties, redirect, proxy] : cases) {
        const auto connection = add_connection(server, Sirrow, properties);
        EXPECT_EQ(connection->has_redirect_directive(), redirect) << properties[0];
        EXPECT_EQ(connection->has_proxy_directive(), proxy) << properties[0];
    }
    EXPECT_EQ(add_connection(server, Xray)->has_proxy_directive(), Single);
}

TEST_F(ConfigurationQueriesTest, EachEngineAsksForCredentialsInItsOwnWay) {
    EXPECT_TRUE(add_connection(server, OpenVPN, {"auth-user-pass="})->needs_auth_user_pass());
    EXPECT_FALSE(add_connection(server, Sirrow, {"auth-user-pass="})->needs_auth_user_pass());
    for (const ConnectionType type : {OpenVPN, Sirrow, Shadowsocks, Xray}) {
        const auto connection = add_connection(server, type, {"!auth-user-pass="});
        connection->set_auth_password("password");
        EXPECT_EQ(connection->needs_auth_user_pass(), type == Sirrow || type == Shadowsocks);
    }
}

TEST_F(ConfigurationQueriesTest, TellsTheAddressFamilies) {
    constexpr AddressFamilies kNeither{}, kV4{true, false}, kV6{false, true}, kBoth{true, true};
    const auto nested = [](size_t levels) {
        return R"({"outbounds":)" + std::string(levels, '[') + R"({"address":"::1"})" + std::string(levels, ']') + "}";
    };
    const struct {
        ConnectionType type;
        test::Lines properties;
        AddressFamilies expected;
    } cases[] = {
        {OpenVPN, {"!remote=::1"}, kV4},
        {OpenVPN, {"remote=2001:db8::1 443"}, kV6},
        {OpenVPN, {"remote=host", "proto=tcp6-client"}, kV6},
        {OpenVPN, {"remote=192.0.2.1", "remote=::1"}, kBoth},
        {OpenVPN, {"proto=udp"}, kV4},
        {OpenVPN, {"proto=other"}, kNeither},
        {Shadowsocks, {"remote=[2001:db8::1]:8388"}, kV6},
        {Shadowsocks, {"connect=192.0.2.1:1"}, kNeither},
        {Sirrow, {"connect=::1"}, kV4},
        {Sirrow, {"!connect=[::1]:1"}, kV4},
        {DNS, {"remote=::1"}, kV4},
        {Xray, {R"(!blob:{"outbounds":[{"a":{"address":"192.0.2.1"}},{"address":"2001:db8::1"}]})"}, kBoth},
        {Xray, {R"(blob:{"address":"192.0.2.1"})"}, kNeither},
        {Xray, {"blob:{", "blob:" + nested(common::kDeepestJson - 2)}, kV6},
        {Xray, {"blob:" + nested(common::kDeepestJson - 1)}, kNeither},  // refused as it is read
    };
    for (const auto& [type, properties, expected] : cases) {
        const auto connection = add_connection(server, type, properties);
        EXPECT_EQ(connection->address_families(), expected) << properties[0];
        EXPECT_EQ(connection->is_ipv4_only(), expected == kV4);
        EXPECT_EQ(connection->supports_ipv6(), expected.ipv6 || (type != OpenVPN && type != DNS));
    }
    EXPECT_TRUE(test::log_contains("Cannot parse a configuration blob of connection c for its address families: "));
    EXPECT_TRUE(test::log_contains("for its address families: the JSON text is nested more than 128 levels deep"));
}

TEST_F(ConfigurationQueriesTest, AnswersAreRememberedUntilTheNextUpdate) {
    const auto referring = [&](const std::string& id) {
        auto connection = add_connection(server, OpenVPN, {}, id);
        connection->set_global_property_references({"base"});
        return connection;
    };
    // An update from a copy of another id takes nothing over, but forgets the answers all the same.
    for (const std::string other_id : {"c", "another id"}) {
        *account->properties = {};
        const auto connection = referring("c");
        ASSERT_TRUE(connection->is_ipv4_only() && !connection->has_redirect_directive());
        *account->properties = {{"base", {test::property("redir="), test::property("proto=udp6")}}};
        EXPECT_TRUE(connection->is_ipv4_only() && !connection->has_redirect_directive());
        connection->update_from(*referring(other_id));
        EXPECT_TRUE(connection->is_ipv6_only() && connection->has_redirect_directive()) << other_id;
    }
}

}  // namespace
