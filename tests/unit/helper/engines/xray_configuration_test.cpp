#include <nlohmann/json.hpp>

#include "helper/engines/xray/amendment.h"
#include "helper/engines/xray/statistics.h"
#include "ipc/connection_file.h"
#include "tests/unit/helper/engines/refusal.h"

namespace lumrel {
namespace {

using nlohmann::json;

constexpr const char* kServer =
    R"({"protocol": "trojan", "settings": {"servers": [{"address": "x.example", "port": 443}]}})";

// `members` go into a configuration beside one outbound to a server.
json amended(const std::string& directives, const std::string& members,
             const xray_surroundings& surroundings = {"x.log"}) {
    config_contents config;
    const std::string file = directives + "\n{\"outbounds\": [" + kServer + "]" + members + "}";
    const xray_document document = read_xray_document(config, read_connection_file(config, file));
    return json::parse(amended_xray_configuration(config, document, surroundings));
}

TEST(XrayConfiguration, FindsTheServersOfEveryKindOfOutbound) {
    config_contents config;
    const xray_document document = read_xray_document(config, read_connection_file(config, R"({"outbounds": [
        {"protocol": "freedom", "tag": "outbound-1", "settings": {"address": "local.example", "port": 1}},
        {"protocol": "vless", "settings": {"vnext": [{"address": "2001:db8::1", "port": 443}]}},
        {"protocol": "vless", "tag": "flat", "settings": {"address": "b.example", "port": "80"}},
        {"protocol": "wireguard", "settings": {"address": ["10.0.0.2"], "peers": [{"endpoint": "c.example:51820"}]}}]})"));
    EXPECT_EQ(config.remotes, (std::vector<host_port>{{"2001:db8::1", 443}, {"b.example", 80}, {"c.example", 51820}}));
    EXPECT_EQ(document.outbounds.front().tag, "outbound-2");
}

TEST(XrayConfiguration, ListenersLogAndApiAreTheHelpersOwn) {
    const json root = amended("", R"(, "log": {"access": "C:/Windows/x", "loglevel": "debug"}, "Log": {"error": "C:/x"},
        "api": {"services": ["HandlerService"]}, "metrics": {"listen": "0.0.0.0:1"},
        "inbounds": [{"protocol": "socks", "tag": "in", "listen": "0.0.0.0", "port": 1080}],
        "routing": {"rules": [{"inboundTag": ["in"], "outboundTag": "theirs"}]})");
    EXPECT_EQ(root["log"], json::parse(R"({"access": "x.log", "error": "x.log", "loglevel": "debug"})"));
    for (const char* gone : {"C:/", "HandlerService", "0.0.0.0"}) EXPECT_FALSE(holds(root.dump(), gone));
    EXPECT_EQ(root["inbounds"][0]["tag"], "in");
    EXPECT_EQ(root["routing"]["rules"].back()["outboundTag"], "theirs");
}

TEST(XrayConfiguration, InTunModeNothingOfXraysOwnRunsBackIntoTheTunnel) {
    json root = amended(";lumrel settunproxy\n;lumrel sendthrough_ipv4 10.0.0.2\n;lumrel sendthrough_ipv6 fd00::2",
                        R"(, "dns": {"servers": ["localhost"]})",
                        {"x.log", {{"x.example", "192.0.2.1"}}, {"10.0.0.1"}, "Ethernet"});
    EXPECT_EQ(root["dns"], json::parse(R"({"hosts": {"x.example": "192.0.2.1"}, "servers": ["10.0.0.1"]})"));
    EXPECT_EQ(root["outbounds"][0]["streamSettings"]["sockopt"]["domainStrategy"], "UseIP");
    EXPECT_EQ(root["outbounds"][1], json::parse(R"({"tag": "direct", "protocol": "freedom",
        "settings": {"domainStrategy": "UseIP"}, "streamSettings": {"sockopt": {"interface": "Ethernet"}}})"));
}

TEST(XrayConfiguration, HostileMembersAreRefused) {
    const std::string hostile[] = {
        R"("env": {"PATH": "C:/evil"})",
        R"("reverse": {"bridges": []})",
        R"("transport": {"tlsSettings": {"masterKeyLog": "C:/x"}})",
        R"("transport": {"certificates": [{"CERTIFICATEFILE": "C:/x"}]})",
        R"("transport": {"certificates": [{"\u212AeyFile": "C:/x"}]})",
        R"("transport": {"dsSettings": {"path": "C:/x"}})",
        R"("routing": {"rules": [{"domain": ["ext:../../x.dat:tag"]}]})",
        R"("routing": {"rules": [{"ip": ["!ext-ip:x.dat:tag"]}]})",
        R"("routing": {"rules": [{"domain": "a.example,ext:../../x.dat:tag"}]})",
        R"("dns": {"hosts": {"ext:x.dat:tag": "1.2.3.4"}})",
        R"("dns": {"servers": [{"address": "/run/socket"}]})",
        R"("outbounds": [])",
        R"("routing": 1)",
        R"("dns": )" + std::string(10000, '[') + std::string(10000, ']'),
        R"("dns": {"password": "sesame" x})",
    };
    for (const std::string& member : hostile) {
        const std::string reason = refusal([&] { amended("", ", " + member); });
        EXPECT_NE(reason, "") << member.substr(0, 80);
        EXPECT_FALSE(holds(reason, "sesame"));
    }
}

TEST(XrayConfiguration, OutboundsThatTrafficCanReachKeepTheTagsOfTheirPlaces) {
    // Only the first, Xray's default, is reached without a tag; a number is used up by each outbound without one.
    const std::string file = std::string(R"({"outbounds": [{"protocol": "freedom"}, )") + kServer +
                             R"(, {"protocol": "blackhole"}, {"protocol": "blackhole", "tag": "outbound-4"}, )" +
                             kServer + "]}";
    config_contents config;
    const xray_document document = read_xray_document(config, read_connection_file(config, file));
    const json written = json::parse(document.json);
    std::vector<std::string> tags;
    for (const json& outbound : written["outbounds"]) tags.push_back(text_member(outbound, "tag"));
    EXPECT_EQ(tags, (std::vector<std::string>{"outbound-1", "outbound-2", "", "outbound-4", "outbound-5"}));
    EXPECT_EQ(document.outbounds.front().tag, "outbound-2");
}

TEST(XrayConfiguration, NestingIsRefusedWithTheWordsOfWhatTheTextIs) {
    const std::string deep(1 << 20, '[');
    const std::string closed = deep + std::string(deep.size(), ']');
    const std::pair<std::string, std::string> cases[] = {
        {closed, "The Xray configuration is not a JSON object"},
        {deep, "The Xray configuration is not a JSON object"},
        {"{\"outbounds\": " + closed + "}", "The Xray configuration is nested too deeply"},
        {"{\"outbounds\": " + closed + " /* still JSON */ }", "The Xray configuration is nested too deeply"},
        {"{\"outbounds\": " + deep, "The Xray configuration is not a JSON object"},  // broken past the bound
        {"{\"outbounds\": " + closed + "} x", "The Xray configuration is not a JSON object"},
        {"{\"dns\": " + std::string(34, '[') + "1" + std::string(34, ']') + "}",  // read, then screened
         "The Xray configuration is nested too deeply"},
    };
    for (const auto& [file, reason] : cases) {
        config_contents config;
        EXPECT_EQ(refusal([&] { read_xray_document(config, read_connection_file(config, file)); }), reason)
            << file.substr(0, 80) << " ... " << file.substr(file.size() - std::min<size_t>(file.size(), 20));
    }
}

TEST(XrayConfiguration, AsDeepAsTheGuiWritesIsTaken) {
    const int levels = ipc::kDeepestXrayConfiguration - 2;  // below the outermost object and its "dns"
    // The levels are those of the objects and arrays, whether the innermost is empty or not.
    for (const char* innermost : {"1", ""}) {
        const std::string nested = std::string(levels, '[') + innermost + std::string(levels, ']');
        EXPECT_EQ(amended("", R"(, "dns": {"x": )" + nested + "}")["dns"]["x"], json::parse(nested));
        const std::string deeper = "[" + nested + "]";
        config_contents config;
        const std::string file = std::string(R"({"outbounds": [)") + kServer + R"(], "dns": {"x": )" + deeper + "}}";
        EXPECT_EQ(refusal([&] { read_xray_document(config, read_connection_file(config, file)); }),
                  "The Xray configuration is nested too deeply")
            << innermost;
    }
}

TEST(XrayConfiguration, RoutingRulesOfACountrysDomainsAreTaken) {
    json domains = json::array();
    for (int number = 0; number < 70'000; ++number) domains.push_back("domain:host-" + std::to_string(number) + ".ru");
    const json rules = {{"rules", {{{"type", "field"}, {"outboundTag", "direct"}, {"domain", domains}}}}};
    const json written = amended("", R"(, "routing": )" + rules.dump());
    EXPECT_EQ(written["routing"]["rules"].back()["domain"], domains);
}

TEST(XrayConfiguration, AFileOfMoreValuesThanAConfigurationHoldsIsRefused) {
    constexpr size_t kFrame = 5;  // the file, its outbounds, the outbound, its protocol and the list below
    constexpr size_t kBound = ipc::kMostXrayValues;
    const auto with_list_of = [](size_t count) {
        std::string zeros;
        for (size_t done = 0; done < count; ++done) zeros.append(done ? ",0" : "0");
        return R"({"outbounds": [{"protocol": "freedom"}], "x": [)" + zeros + "]}";
    };
    const std::pair<std::string, std::string> cases[] = {
        {with_list_of(kBound - kFrame), "The configuration names no server"},  // read, and refused for that
        {with_list_of(kBound - kFrame + 1), "The Xray configuration has too many values"},
        {with_list_of(kBound - kFrame + 1) + " x", "The Xray configuration is not a JSON object"},  // nor JSON
        {"[" + with_list_of(kBound) + "]", "The Xray configuration is not a JSON object"},
    };
    for (const auto& [file, reason] : cases) {
        config_contents config;
        EXPECT_EQ(refusal([&] { read_xray_document(config, read_connection_file(config, file)); }), reason)
            << file.size();
    }
}

TEST(XrayStatistics, TakesEveryFormOfTheAnswer) {
    EXPECT_EQ(parse_xray_statistics(R"(a warning
        {"stat": [{"name": "outbound>>>a>>>traffic>>>downlink", "value": "18446744073709551615"},
                  {"name": "outbound>>>a>>>traffic>>>uplink", "value": 7},
                  {"name": "outbound>>>b>>>traffic>>>uplink"},
                  {"name": "inbound>>>a>>>traffic>>>uplink", "value": "9"}, 3]})"),
              (traffic_by_tag{{"a", {.received = UINT64_MAX, .sent = 7}}, {"b", {}}}));
    EXPECT_EQ(parse_xray_statistics("{}\n"), traffic_by_tag());
    EXPECT_FALSE(parse_xray_statistics("failed to dial"));
}

}  // namespace
}  // namespace lumrel
