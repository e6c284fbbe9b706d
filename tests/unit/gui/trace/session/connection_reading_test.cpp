// What the session reads from a connection: its server addresses, its Xray outbounds and transports, its texts, and
// whether a program is in the attention focus.
#include "gui/trace/session/logic/attention_focus.h"
#include "gui/trace/session/logic/connection_texts.h"
#include "gui/trace/session/logic/server_targets.h"
#include "gui/trace/session/logic/xray_outbounds.h"
#include "tests/unit/gui/trace/session/fake_world.h"

namespace trace::test {
namespace {

std::string targets_text(const probe_targets& targets) {
    std::vector<std::string> items;
    for (const probe_target& target : targets) {
        items.push_back(target.label + "=" + target.address + "/" + target.host + "/" + std::to_string(target.port));
    }
    return common::join(items, " ");
}

TEST(ServerTargets, TakesTheFirstEightAddressesOfTheEndpointsWithUsablePorts) {
    fake_system system;
    system.names["vpn.example"] = {ip("2001:db8::7"), ip("203.0.113.5"), ip("203.0.113.6")};
    for (int index = 1; index <= 12; ++index)
        system.names["many.example"].push_back(ip("198.51.100." + std::to_string(index)));
    const struct {
        std::string endpoints, targets;
    } cases[] = {
        {"[2001:db8::1]:443, vpn.example:8443",
         "s1=2001:db8::1/2001:db8::1/443 s2=203.0.113.5/vpn.example/8443 s3=203.0.113.6/vpn.example/8443 "
         "s4=2001:db8::7/vpn.example/8443"},
        {"203.0.113.5,203.0.113.5:4a3,203.0.113.5:,:443,unknown.example:443", ""},
        {"203.0.113.5:0,203.0.113.5:65536,203.0.113.5:99999999999,203.0.113.5:65535",
         "s1=203.0.113.5/203.0.113.5/65535"},
        {"203.0.113.5:443,vpn.example:443",
         "s1=203.0.113.5/203.0.113.5/443 s2=203.0.113.6/vpn.example/443 "
         "s3=2001:db8::7/vpn.example/443"},
        {"many.example:443,192.0.2.1:443",
         "s1=198.51.100.1/many.example/443 s2=198.51.100.2/many.example/443 s3=198.51.100.3/many.example/443 "
         "s4=198.51.100.4/many.example/443 s5=198.51.100.5/many.example/443 s6=198.51.100.6/many.example/443 "
         "s7=198.51.100.7/many.example/443 s8=198.51.100.8/many.example/443"},
    };
    for (const auto& [endpoints, targets] : cases) {
        EXPECT_EQ(targets_text(build_server_targets(system, endpoints)), targets) << endpoints;
    }
}

TEST(ServerTargets, KnowWhenATcpConnectionToTheServerSaysSomething) {
    const struct {
        std::string type, outbounds;
        bool answers;
    } cases[] = {
        {"openvpn", "openvpn tcp", true},
        {"openvpn", "openvpn udp", false},
        {"openvpn", "", false},
        {"xray", "proxy: vless tcp+reality xtls-rprx-vision 203.0.113.5:443", true},
        {"xray", "proxy: vmess mkcp+none 203.0.113.5:443", false},
        {"xray", "a: vless ws+tls 1.2.3.4:443; b: wireguard tcp+none 1.2.3.5:51820", false},
        {"xray", "proxy: hysteria2 tcp+tls 1.2.3.4:443", false},
        {"shadowsocks", "shadowsocks", true},
    };
    for (const auto& [type, outbounds, answers] : cases) {
        EXPECT_EQ(servers_answer_tcp({.type = type, .outbounds = outbounds}), answers) << type << " " << outbounds;
    }
}

TEST(XrayOutbounds, NameOnlyTheServersThatLeadToTheVpn) {
    const std::string configuration = R"({"outbounds": [
        {"tag": "proxy", "protocol": "vless", "mux": {"enabled": true},
         "settings": {"vnext": [{"address": "2001:db8::5", "port": 443, "users": [{"flow": "xtls-rprx-vision"}]}]},
         "streamSettings": {"network": "ws", "security": "tls"}},
        {"tag": "wg", "protocol": "wireguard", "settings": {"peers": [{"endpoint": "203.0.113.9:51820"}]}},
        {"tag": "ss", "protocol": "shadowsocks", "settings": {"servers": [{"address": "vpn.example", "port": "8388"}]}},
        {"tag": "direct", "protocol": "freedom", "settings": {"redirect": "127.0.0.1:53"}},
        {"tag": "block", "protocol": "blackhole"},
        {"tag": "dns-out", "protocol": "dns", "settings": {"address": "8.8.8.8", "port": 53}},
        {"tag": "loop", "protocol": "loopback", "settings": {"address": "10.0.0.1", "port": 1}},
        "not an outbound"
    ]})";
    EXPECT_EQ(xray_endpoints(configuration), "[2001:db8::5]:443,203.0.113.9:51820,vpn.example:8388");
    EXPECT_EQ(xray_outbound_texts(configuration),
              (std::vector<std::string>{"proxy: vless ws+tls xtls-rprx-vision mux 2001:db8::5:443",
                                        "wg: wireguard tcp+none 203.0.113.9:51820",
                                        "ss: shadowsocks tcp+none vpn.example:8388"}));
    for (const char* invalid : {"", "{", "[]", R"({"outbounds": {}})"}) {
        EXPECT_EQ(xray_endpoints(invalid), "") << invalid;
        EXPECT_EQ(xray_outbound_texts(invalid), std::vector<std::string>{}) << invalid;
    }
}

TEST(XrayOutbounds, FindTheServerOfAnOutboundInTheirTexts) {
    const std::string texts =
        "proxy: vless ws+tls mux [2001:db8::5]:443; ss: shadowsocks tcp+none vpn.example:8388; "
        "bare: vmess tcp+none; odd: vmess tcp+none host:port";
    const struct {
        std::string tag, host;
    } cases[] = {{"proxy", "2001:db8::5"}, {"ss", "vpn.example"}, {"bare", ""}, {"odd", ""}, {"pro", ""}, {"none", ""}};
    for (const auto& [tag, host] : cases) EXPECT_EQ(host_in_outbound_texts(texts, tag), host) << tag;
}

std::shared_ptr<Property> property(const std::string& key, const std::string& value, const std::string& blob = "") {
    auto made = std::make_shared<Property>();
    made->set_key(key);
    made->set_default_value(value);
    made->set_blob(blob);
    return made;
}

TEST(ConnectionTexts, DescribeTheServersAndTheTransport) {
    EXPECT_EQ(configured_endpoints(ConnectionType::OpenVPN,
                                   {property("remote", " vpn.example "),
                                    property("remote", "203.0.113.5 443 tcp-client"), property("remote", "")}),
              "vpn.example:1194,203.0.113.5:443");
    EXPECT_EQ(transport_text(ConnectionType::OpenVPN, {property("remote", "203.0.113.5 443 tcp-client")}),
              "openvpn tcp-client");
    EXPECT_EQ(transport_text(ConnectionType::OpenVPN, {property("proto", "tcp"), property("remote", "a 1 udp")}),
              "openvpn tcp");
    EXPECT_EQ(transport_text(ConnectionType::OpenVPN, {}), "openvpn udp");
    const std::string blob = R"({"outbounds": [{"protocol": "vless", "settings": {"vnext": [{"address": "vpn.example",
        "port": 443}]}}, {"protocol": "freedom"}]})";
    EXPECT_EQ(configured_endpoints(ConnectionType::Xray, {property("", "", blob)}), "vpn.example:443");
    EXPECT_EQ(transport_text(ConnectionType::Xray, {property("", "", blob)}), "-: vless tcp+none vpn.example:443");
    EXPECT_EQ(transport_text(ConnectionType::Sirrow, {}), "sirrow");
    EXPECT_EQ(filter_endpoints(" a:1 ,:2,b:,c:x,d:4"), "a:1,d:4");
    EXPECT_EQ(one_line("Amsterdam\r\nNorth"), "Amsterdam  North");
    EXPECT_EQ(state_name(ConnectionState::Starting), "connecting");
    EXPECT_EQ(state_name(ConnectionState::Connecting), "connecting");
    EXPECT_EQ(type_name(static_cast<ConnectionType>(1)), "none");
}

TEST(AttentionFocus, HoldsAProgramOrEveryProgramBelowAFolder) {
    const struct {
        std::string focus, program;
        bool held;
    } cases[] = {
        {"", "C:\\anything.exe", true},
        {"", "", true},
        {"C:/Program Files/App/", "c:\\program files\\app\\bin\\x.exe", true},
        {"C:/Program Files/App/", "c:\\program files\\apple\\x.exe", false},
        {"C:/Program Files/App/", "c:\\program files\\app", false},
        {"C:\\Tools\\app.exe", "c:\\TOOLS\\APP.EXE", true},
        {"C:\\Tools\\app.exe", "C:\\Tools\\app.exe.old\\x.exe", false},
        {"C:\\Tools\\app.exe", "", false},
        {"D:\\", "d:\\games\\pong.exe", true},
        {"D:/", "D:\\pong.exe", true},
        {"D:\\", "C:\\d\\pong.exe", false},
        {"D:\\Games", "", false},
    };
    for (const auto& [focus, program, held] : cases) {
        EXPECT_EQ(in_attention_focus(program, focus), held) << focus << " " << program;
    }
}

TEST(AttentionFocus, IsNotedByWhatItNames) {
    EXPECT_EQ(attention_focus_note(""), "attention focus: the app with the busiest connections");
    EXPECT_EQ(attention_focus_note("C:\\Tools\\App.exe"),
              "attention focus: the program C:\\Tools\\App.exe: its "
              "busiest long-lived connection through the VPN is the "
              "watched one");
    EXPECT_EQ(attention_focus_note("D:\\Games"),
              "attention focus: Games (D:\\Games): its busiest long-lived "
              "connection through the VPN is the watched one");
}

}  // namespace
}  // namespace trace::test
