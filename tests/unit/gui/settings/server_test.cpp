#include "gui/runtime/logger.h"
#include "tests/unit/gui/settings/model_fixture.h"

using nlohmann::json;
using enum ConnectionType;

namespace {

json stored_connection(const json& type = "openvpn") {
    json stored = R"({
        "name": "Z\u00fcrich UDP", "id": "udp", "lastProxyID": "p", "authProvidedByAPI": true,
        "authUsername": "user", "authPassword": "password", "timeoutEvents": 3, "timeoutSeconds": 1.5,
        "globalPropertyReferences": ["base"], "globalSecretReferences": ["keys"],
        "secrets": [{"name": "ca.crt", "data": "AP8AYQ=="}],
        "properties": [
            {"type": 0, "propertyKey": "port", "defaultValue": "1", "propertyValue": "2", "propertyBlob": "",
             "hidden": true, "manualProperty": true, "disabled": true, "rule": {"type": 0, "from": -1, "to": 9}},
            {"type": 0, "propertyKey": "a", "defaultValue": "", "propertyBlob": "", "rule": {"type": 1, "expression": "."}},
            {"type": 1, "propertyKey": "", "defaultValue": "", "propertyBlob": "{}", "rule": {"type": 2, "set": ["x"]}}]
    })"_json;
    stored["type"] = type;
    return stored;
}

json stored_server() {
    return R"({"name": "Z\u00fcrich", "id": "zrh", "statusDescription": "busy", "groupName": "Europe", "status": 1,
               "lastUsed": 133000000000000000, "lastConnectionID": "udp", "preferred": true, "timestamp": 1700000000,
               "update": 3600, "reachabilityCheck": false, "connections": []})"_json;
}

// A null in the patch removes the member.
json patched(json document, const char* patch) {
    document.merge_patch(json::parse(patch));
    return document;
}

class ServerTest : public test::ModelTest {
protected:
    json round_trip(const json& stored) const {
        const auto loaded = Server::from_stored_json(stored, account);
        loaded->load_connections(stored);
        return loaded->to_json();
    }
};

TEST_F(ServerTest, EveryConnectionTypeSurvivesARoundTrip) {
    json stored = stored_server();
    for (const char* type : {"openvpn", "sirrow", "shadowsocks", "dns", "xray", "from-the-future"}) {
        stored["connections"].push_back(stored_connection(type));
    }
    EXPECT_EQ(round_trip(stored), stored);
    EXPECT_EQ(test::log_text(), "");
}

TEST_F(ServerTest, NamesWhatAStoredServerLacks) {
    const std::pair<const char*, std::string> cases[] = {
        {"[]", "a JSON configuration object"},
        {R"({"name":1,"id":null})", "a name"},
        {R"({"id":null})", "a string"},
        {R"({"statusDescription":null})", "a status description"},
        {R"({"groupName":null})", "a group name"},
        {R"({"lastUsed":1.5})", "a last used date"},
        {R"({"lastConnectionID":null})", "a last used ID"},
        {R"({"preferred":1})", "a preferred property"},
        {R"({"status":"online"})", "a status"},
        {R"({"timestamp":null})", "a timestamp"},
        {R"({"update":null})", "an update interval"},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(test::refusal([&] { round_trip(patched(stored_server(), row.first)); }),
                  "Cannot initialize server without " + row.second);
    }
    EXPECT_EQ(round_trip(patched(stored_server(), R"({"status":7,"reachabilityCheck":null})")),
              patched(stored_server(), R"({"status":3,"reachabilityCheck":true})"));
}

TEST_F(ServerTest, ADamagedConnectionCostsOnlyItself) {
    const std::pair<const char*, std::string> cases[] = {
        {"5", "without a JSON configuration object"},
        {R"({"name":null})", "without a name"},
        {R"({"type":3.0,"id":null})", "without a type"},
        {R"({"id":null})", "without an ID"},
        {R"({"lastProxyID":5})", "without a last used proxy ID"},
        {R"({"authProvidedByAPI":null})", "without a 'auth provided by API' property"},
        {R"({"authUsername":null})", "without a username"},
        {R"({"authPassword":null})", "without a password"},
        {R"({"secrets":[{"name":"..\\a","data":"YQ=="}]})", "with invalid secret object"},
        {R"({"secrets":[{"name":"CON.txt","data":"YQ=="}]})", "with invalid secret object"},
        {R"({"secrets":[{"name":"a\u0000/b","data":"YQ=="}]})", "with invalid secret object"},
        {R"({"secrets":[{"name":"a"}]})", "with invalid secret object"},
        {R"({"secrets":[{"name":"a","data":"Y"}]})", "with invalid secret object"},
        {R"({"secrets":[{"name":"a","data":""}]})", "with invalid secret object"},
        {R"({"properties":[{}]})", "with invalid property"},
    };
    for (const auto& [patch, reason] : cases) {
        Logger::instance()->clear_lines();
        json stored = stored_server();
        stored["connections"] = {patched(stored_connection(), patch), stored_connection("dns")};
        EXPECT_EQ(round_trip(stored)["connections"], json::array({stored_connection("dns")})) << patch;
        EXPECT_TRUE(test::log_contains("for server ID zrh: Cannot initialize connection " + reason))
            << test::log_text();
    }
}

TEST_F(ServerTest, ConnectionsAreReadLeniently) {
    const std::pair<const char*, const char*> read_and_written[] = {
        {R"({"type":3})", R"({"type":"sirrow"})"},
        {R"({"type":9})", R"({"type":""})"},
        {R"({"lastProxyID":null,"timeoutEvents":2.9})", R"({"lastProxyID":"","timeoutEvents":2})"},
        {R"({"timeoutEvents":1e300})", R"({"timeoutEvents":2147483647})"},
        {R"({"timeoutEvents":null,"timeoutSeconds":"1"})", R"({"timeoutEvents":-1,"timeoutSeconds":-1.0})"},
        {R"({"globalSecretReferences":["a",3,"b"]})", R"({"globalSecretReferences":["a","b"]})"},
        {R"({"secrets":[{"name":"a","data":"YWJj\nYWJj"}]})", R"({"secrets":[{"name":"a","data":"YWJj"}]})"},
    };
    for (const auto& [read, written] : read_and_written) {
        EXPECT_EQ(Connection::from_stored_json(patched(stored_connection(), read), server)->to_json(),
                  patched(stored_connection(), written));
    }
}

TEST_F(ServerTest, FindsTheAddressInEachKindOfConfiguration) {
    const auto xray = [](const std::string& outbounds) {
        return test::Lines{R"(blob:{"outbounds":[)", "blob:" + outbounds + "]}"};
    };
    const std::string untagged = R"({"settings":{"servers":[{"address":"first","port":1}]}},)";
    const struct {
        ConnectionType type;
        test::Lines properties;
        std::string expected;
    } cases[] = {
        {OpenVPN, {"remote=192.0.2.10", "port=1194"}, "192.0.2.10 1194"},
        {OpenVPN, {"port=1194", "remote=host", "remote=later 1"}, "host 1194"},
        {OpenVPN, {"port=1194", "remote=host 443 udp"}, "host 443"},
        {OpenVPN, {"port= +80", "remote=host 70000"}, "host 80"},
        {OpenVPN, {"remote=host", "port=abc"}, ""},
        {Sirrow, {"connect=[2001:db8::1]:443 extra"}, "2001:db8::1 443"},
        {Sirrow, {"connect=2001:db8::1:443", "connect=[::1]", "connect=:1", "connect=host:8443x"}, "host 8443"},
        {Shadowsocks, {"connect=other:1", "remote=host:70000", "remote=host:-1", "remote=host:0"}, ""},
        {Shadowsocks, {"remote=host:8388"}, "host 8388"},
        {Xray, xray(untagged + R"({"tag":"proxy","settings":{"vnext":[{"address":"b","port":"8443"}]}})"), "b 8443"},
        {Xray, xray(untagged + R"({"tag":"proxy","settings":{"vnext":[{"address":"b","port":70000}]}})"), "first 1"},
        {Xray, xray(untagged + R"({"tag":"proxy","settings":{"vnext":[{"address":"b","port":"0"}]}})"), "first 1"},
        {Xray, xray("not JSON"), ""},
        {DNS, {"remote=host:53"}, ""},
    };
    for (const auto& [type, properties, expected] : cases) {
        server = new_server();
        test::add_connection(server, type, properties);
        const RemoteEndpoint found = server->primary_remote();
        EXPECT_EQ(found.valid ? found.host + " " + std::to_string(found.port) : "", expected) << properties.back();
    }
}

TEST_F(ServerTest, TheLeadIsSirrowThenXrayThenOpenVpnThenTheLast) {
    EXPECT_FALSE(server->primary_remote().valid);
    const auto lead_after_adding = [&](ConnectionType type, const std::string& line) {
        test::add_connection(server, type, {line});
        return server->primary_remote().host;
    };
    EXPECT_EQ(lead_after_adding(Shadowsocks, "remote=a:1"), "a");
    EXPECT_EQ(lead_after_adding(Shadowsocks, "remote=b:1"), "b");
    EXPECT_EQ(lead_after_adding(OpenVPN, "remote=c 1"), "c");
    EXPECT_EQ(lead_after_adding(OpenVPN, "remote=d 1"), "c");
    EXPECT_EQ(lead_after_adding(Xray, R"(blob:{"outbounds":[{"settings":{"vnext":[{"address":"e","port":1}]}}]})"),
              "e");
    EXPECT_EQ(lead_after_adding(Sirrow, "connect=f:1"), "f");
    EXPECT_EQ(lead_after_adding(Xray, "blob:{}"), "f");
}

TEST_F(ServerTest, KeepsPingsAndCountsLossesInARow) {
    const test::NotificationCounter updates(kPingUpdated);
    for (const auto& [given, stored] : {std::pair(900, 900), {901, -1}, {0, 0}, {-5, -1}}) {
        server->set_ping(given);
        EXPECT_EQ(server->ping(), stored);
    }
    EXPECT_EQ(updates.count(), 4);
    EXPECT_GT(server->ping_time(), 0);

    for (const auto& [loss, failed] : {std::pair(100, 1), {100, 2}, {99, 0}}) {
        server->record_ping_loss(loss);
        EXPECT_EQ(server->failed_pings(), failed);
    }
}

TEST_F(ServerTest, NamesOutliveTheirParents) {
    server->set_id("zrh");
    server->set_group_name(L"Europe");
    const auto connection = test::add_connection(server, DNS);
    EXPECT_EQ(connection->display_name(), L"c");
    EXPECT_EQ(connection->qualified_id(), L"zrh.c");
    account->account_name = L"Work";
    EXPECT_EQ(server->display_group_name(), L"Work: Europe");

    account.reset();
    EXPECT_EQ(server->display_group_name(), L"Europe");
    server.reset();
    EXPECT_EQ(connection->qualified_id(), L".c");
}

TEST_F(ServerTest, ByteTotalsCarryOverASuspensionOnly) {
    const test::NotificationCounter changes(kConnectionStateChanged);
    const auto connection = test::add_connection(server, OpenVPN);
    connection->set_state(ConnectionState::Connected, true);
    connection->set_state(ConnectionState::Connected, true);
    EXPECT_TRUE(server->is_connected());
    connection->add_bytes_received(700);
    connection->add_bytes_sent(30);

    connection->set_state(ConnectionState::Suspended, false);
    connection->set_state(ConnectionState::Connected, false);
    connection->add_bytes_received(50);
    EXPECT_EQ(connection->bytes_received(), 750U);
    EXPECT_EQ(connection->bytes_sent(), 30U);

    connection->set_state(ConnectionState::Failed, false);
    EXPECT_EQ(connection->bytes_received(), 0U);
    EXPECT_FALSE(server->is_connected());
    EXPECT_EQ(changes.count(), 2);
}

}  // namespace
