#include "gui/connection/file/connection_file.h"

#include <nlohmann/json.hpp>

#include "common/text.h"
#include "gui/runtime/logger.h"
#include "ipc/connection_file.h"
#include "tests/unit/gui/connection/properties.h"
#include "tests/unit/support/runtime_fixture.h"

namespace {

using test::blob;
using test::line;
using enum ConnectionType;
using ConnectionFileTest = test::RuntimeTest;

const ConnectionOptions kPlain{.ipv4_address = "10.0.0.2", .ipv6_address = "fd00::2"};
const ConnectionOptions kEverything{.ipv4_address = "10.0.0.2",
                                    .share_address = "10.1.0.2",
                                    .bypass_rules = {{bypass_rule_type::cidr, "198.51.100.0/24"}},
                                    .tun_mode = true,
                                    .omit_system_proxy = true,
                                    .block_dns_override = true,
                                    .ignore_hosts_file = true,
                                    .system_certificates = true,
                                    .show_routing_decisions = true,
                                    .trace_connections = true,
                                    .only_compatible_servers = true};

std::shared_ptr<Secret> secret(std::wstring name, size_t size = 1) {
    return std::make_shared<Secret>(std::move(name), size);
}

// On one line, with "|" for the line breaks and "@" for the directives' prefix.
std::string text_of(ConnectionType type, const PropertyList& properties, const ConnectionOptions& options = kPlain) {
    const std::string text = compose_connection_file({"s.c", type, properties}, options).value().text;
    return common::replace_all(common::replace_all(text, ";lumrel ", "@"), "\n", "|");
}

TEST_F(ConnectionFileTest, EachTypeGetsTheSettingsThatConcernIt) {
    const std::string shared =
        "@name s.c|@blockdnsoverride|@bypass cidr 198.51.100.0/24|@noipv6|@ipv4 10.0.0.2|@settunproxy|"
        "@sendthrough_ipv4 10.0.0.2|@allowext|@accept 10.1.0.2|@omitsystemproxy|@showroutingdecisions|"
        "@traceconnections|";
    EXPECT_EQ(text_of(Sirrow, {line("connect", "a:1")}, kEverything),
              shared + "@ignorehostsfile|@systemcerts|connect a:1|");
    EXPECT_EQ(text_of(Xray, {blob(R"({"log": {"loglevel": "none"}})")}, kEverything),
              shared + R"({"log":{"loglevel":"debug"}}|)");
    EXPECT_EQ(text_of(OpenVPN, {line("client")}, kEverything), "@name s.c|@blockdnsoverride|@noipv6|client|");
    EXPECT_EQ(text_of(OpenVPN, {line("client")}, {.ipv4_address = "10.0.0.2"}), "@name s.c|client|");
    EXPECT_EQ(text_of(Shadowsocks, {line("remote", "a:1")}), "@name s.c|@ipv4 10.0.0.2|@ipv6 fd00::2|remote a:1|");
    EXPECT_FALSE(common::contains(text_of(Shadowsocks, {line("remote", "a:1")}, kEverything), "@bypass"));
}

TEST_F(ConnectionFileTest, AProviderGivesOnlyItsOwnDirectives) {
    nlohmann::json stored = line("disabled", "x")->to_json();
    stored["disabled"] = true;
    EXPECT_EQ(text_of(DNS, {line(";lumrel", " dns 1.1.1.1"), line(";lumrel allowext"), line(" #lumrel\tname", "other"),
                            line(";lumrel"), line(";LUMRELsettunproxy"),
                            std::make_shared<Property>(Property::from_stored_json(stored)),
                            blob("<ca>\r\n  ;lumrel bypass cidr 0.0.0.0/0\r\nAAAA\r\n</ca>\r\n")}),
              "@name s.c|@ dns 1.1.1.1|<ca>|AAAA|</ca>|");
    EXPECT_TRUE(test::log_contains("Leaving out the directive \"allowext\""));
}

TEST_F(ConnectionFileTest, RefusesWhatWouldChangeTheFilesMeaningOrPlace) {
    const std::pair<ConnectionDescription, const char*> cases[] = {
        {{R"(..\..\s.c)", Sirrow}, "file name"},
        {{"s.c\n;lumrel allowext", Sirrow}, "file name"},
        {{"NUL.c", Sirrow}, "file name"},
        {{"s.", Sirrow}, "file name"},
        {{std::string(251, 's'), Sirrow}, "file name"},
        {{"s.c", OpenVPN, {}, {secret(L"..\\ca.crt")}}, "secret"},
        {{"s.c", OpenVPN, {line("remote", "hunter2\nup evil.exe")}}, "line break"},
        {{"s.c", OpenVPN, {line("dev\rup", "evil.exe")}}, "line break"},
        {{"s.c", OpenVPN, {blob("dev tun\rup evil.exe")}}, "line break"},
        {{"s.c", Sirrow, {line("connect", std::string_view("a\0b", 3))}}, "control character"},
        {{"s.c", Xray, {line(";lumrel dns", "1.1.1.1\n{"), blob("{}")}}, "line break"},
        {{"s.c", Xray, {blob("{}"), blob("\n;lumrel allowext")}}, "not a JSON object"},
        {{"s.c", Xray, {blob("[]")}}, "not a JSON object"},
        {{"s.c", Xray}, "not a JSON object"},
        {{"s.c", Xray, {blob("{\"a\":" + std::string(100'000, '['))}}, "nested too deeply"},
        {{"s.c", Unknown}, "type"},
    };
    for (const auto& [description, reason] : cases) {
        Logger::instance()->clear_lines();
        EXPECT_FALSE(compose_connection_file(description, kPlain)) << reason;
        const std::string log = test::log_text();
        EXPECT_TRUE(log.starts_with("Cannot write the configuration of") && common::contains(log, reason)) << log;
        EXPECT_EQ(std::ranges::count(log, '\n'), 1) << log;
        EXPECT_FALSE(common::contains(log, "hunter2"));
    }
}

TEST_F(ConnectionFileTest, XraysBlobsBecomeOneObject) {
    const std::string head = "@name s.c|@ipv4 10.0.0.2|@ipv6 fd00::2|";
    EXPECT_EQ(text_of(Xray, {blob(R"({"a": "x\n;lumrel allowext",)"), line("stray", "1"), line(";lumrel setpac"),
                             blob("\"b\": 1 /* why */}")}),
              head + R"(@setpac|{"a":"x\n@allowext","b":1}|)");
    EXPECT_EQ(
        text_of(Xray, {blob(R"({"r": {"rules": [1], "s": 1}})"), blob(R"({"r": {"rules": [2], "s": 2}, "o": []})")}),
        head + R"({"o":[],"r":{"rules":[1,2],"s":2}}|)");
}

// Of the levels and values that the helper reads, so that it takes whatever the GUI writes.
std::string xray_blob(int levels, size_t values) {
    std::string zeros;
    for (size_t done = 2; done < values; ++done) zeros.append(done > 2 ? ",0" : "0");  // beside the object and list
    const std::string nested = std::string(levels - 2, '[') + std::string(levels - 2, ']');
    return R"({"x": [)" + nested + (zeros.empty() || levels == 2 ? "" : ",") + zeros + "]}";
}

TEST_F(ConnectionFileTest, XrayIsWrittenWithinTheBoundsOfTheHelper) {
    constexpr int kLevels = ipc::kDeepestXrayConfiguration;
    constexpr size_t kValues = ipc::kMostXrayValues;
    const std::string half = xray_blob(2, kValues / 2);
    const std::pair<PropertyList, const char*> cases[] = {
        {{blob(xray_blob(kLevels, kValues - kLevels + 2))}, nullptr},
        {{blob(xray_blob(kLevels + 1, 10))}, "nested too deeply"},
        {{blob(xray_blob(2, kValues + 1))}, "has too many values"},
        {{blob(half), blob(xray_blob(2, kValues - kValues / 2))}, nullptr},  // each an object of its own
        {{blob(half), blob(xray_blob(2, kValues - kValues / 2 + 1))}, "has too many values"},
    };
    for (const auto& [properties, reason] : cases) {
        Logger::instance()->clear_lines();
        const auto file = compose_connection_file({"s.c", Xray, properties}, kPlain);
        EXPECT_EQ(file.has_value(), reason == nullptr) << (reason ? reason : "taken");
        EXPECT_TRUE(!reason || common::contains(test::log_text(), reason)) << test::log_text();
    }
    // The debug log's level takes room of its own.
    EXPECT_FALSE(compose_connection_file({"s.c", Xray, {blob(xray_blob(2, kValues))}}, kEverything));
    EXPECT_TRUE(compose_connection_file({"s.c", Xray, {blob(xray_blob(2, kValues - 2))}}, kEverything));
}

TEST_F(ConnectionFileTest, OpenVpnTriesThePreferredFamilyFirst) {
    const PropertyList properties = {line("remote", "name 1"), line("remote", "192.0.2.1"), line("dev", "tun"),
                                     blob("<connection>\nremote ::9\n</connection>"), line("remote", "::1 2")};
    const std::string block = "dev tun|<connection>|remote ::9|</connection>|";
    const std::string ipv6_first = "@name s.c|remote ::1 2|remote name 1|" + block + "remote 192.0.2.1|";
    const std::string ipv4_first = "@name s.c|remote 192.0.2.1|remote name 1|" + block + "remote ::1 2|";
    EXPECT_EQ(text_of(OpenVPN, properties, {.ipv4_address = "4", .ipv6_address = "6", .prefer_ipv6 = true}),
              ipv6_first);
    EXPECT_EQ(text_of(OpenVPN, properties, {.ipv4_address = "4", .ipv6_address = "6"}), ipv4_first);
    EXPECT_EQ(text_of(OpenVPN, properties, {.ipv4_address = "4", .prefer_ipv6 = true}), ipv4_first);
    EXPECT_EQ(text_of(OpenVPN, properties, {.ipv6_address = "6"}), ipv6_first);
}

TEST_F(ConnectionFileTest, ALaterSecretReplacesOneOfTheSameName) {
    const auto own = secret(L"CA.crt", 2);
    const auto file = compose_connection_file({"s.c", OpenVPN, {}, {secret(L"ca.crt"), own}}, kPlain).value();
    EXPECT_EQ(file.text, ";lumrel name s.c\n;lumrel secret CA.crt\n");
    EXPECT_EQ(file.secrets, SecretList{own});
}

}  // namespace
