#include "helper/engines/openvpn/configuration.h"
#include "helper/engines/openvpn/routed_hosts.h"
#include "tests/unit/helper/engines/refusal.h"

namespace lumrel {
namespace {

std::string written(config_contents& config, const std::string& file, const std::string& secret = "KEY\r\n") {
    const auto options = read_openvpn_options(config, read_connection_file(config, file));
    return openvpn_configuration(config, options, [&secret](const std::string&) { return secret; });
}

TEST(OpenVpnConfiguration, IsSpeltAnewWithTheSecretsInside) {
    config_contents config;
    EXPECT_EQ(written(config,
                      ";lumrel secret ta.key\n;lumrel dns 10.8.0.1\n--remote a.example # first\nport 443\n"
                      "verify-x509-name 'C=\"x\\y\"' subject\ntls-auth ta.key 1\npkcs12 ta.key\nverb 11\n"
                      "setenv opt block-ipv6\n"
                      "<connection>\nremote 2001:db8::1 53 udp6\n"
                      "<tls-crypt>\nAB\n</tls-crypt>\n</connection>\n"),
              "remote \"a.example\"\nport \"443\"\nverify-x509-name \"C=\\\"x\\\\y\\\"\" \"subject\"\n"
              "key-direction 1\n<tls-auth>\nKEY\n</tls-auth>\n<pkcs12>\nS0VZDQo=\n</pkcs12>\nverb \"11\"\n"
              "setenv \"opt\" \"block-ipv6\"\n"
              "<connection>\nremote \"2001:db8::1\" \"53\" \"udp6\"\n"
              "<tls-crypt>\nAB\n</tls-crypt>\n</connection>\n"
              "script-security 1\nverb 3\ndhcp-option \"DNS\" \"10.8.0.1\"\n");
    EXPECT_EQ(config.remotes, (std::vector<host_port>{{"a.example", 443}, {"2001:db8::1", 53}}));
}

TEST(OpenVpnConfiguration, LeavesOutWhatTheUserOrTheNetworkRulesOut) {
    config_contents config;
    const std::string text = written(config,
                                     ";lumrel blockdnsoverride\n;lumrel noipv6\nremote ::2\nremote 192.0.2.1\n"
                                     "dhcp-option DNS 10.8.0.1\npull-filter accept \"\"\n");
    EXPECT_TRUE(text.starts_with("pull-filter ignore \"dhcp-option\"\n"));
    EXPECT_FALSE(holds(text, "10.8.0.1"));
    EXPECT_FALSE(holds(text, "::2"));
    EXPECT_TRUE(holds(text, "192.0.2.1"));
}

TEST(OpenVpnConfiguration, HostileOptionsAreRefused) {
    const std::string hostile[] = {
        // programs and code
        "up calc.exe",
        "--up calc.exe",
        "\"up\" calc.exe",
        "'--plugin' x.dll",
        "u\\p calc.exe",
        "setenv opt plugin x.dll",
        "setenv opt setenv opt up x",
        "setenv opt ca C:/x",
        // servers, ports and the gateway that the helper would not know of
        "setenv opt remote hidden.example 443",
        "setenv opt port 443",
        "setenv opt rport 443",
        "setenv opt redirect-gateway def1",
        "setenv opt dev tun7",
        "setenv PATH C:/evil",
        "script-security 2",
        "win-sys C:/evil",
        "engine x",
        "providers x",
        "pkcs11-providers x.dll",
        "tls-verify x",
        "dhcp-option DOMAIN \"a' & calc\"",
        // files written, included or sent
        "log C:/x",
        "status x",
        "writepid x",
        "cd C:/",
        "config other.ovpn",
        "management 0.0.0.0 1",
        "dev C:/x",
        "dev-node x",
        "auth-user-pass ca.crt",
        "http-proxy a 1 C:/secret",
        "socks-proxy a 1 C:/secret",
        "askpass x",
        "ca C:/Windows/win.ini",
        "ca ../ca.crt",
        "key undeclared",
        "crl-verify ca.crt dir",
        // blocks and line ends
        "<plugin>\nx\n</plugin>",
        "<auth-user-pass>\na\n</auth-user-pass>",
        "<ca>\n</ca> \tx\nup x\n</ca>",
        "<ca>",
        "</connection>",
        "<connection>\nup x\n</connection>",
        "<connection>\n<connection>",
        "\xEF\xBB\xBFup x",
        "<ca>\n" + std::string(255, 'A') + "</ca>\nup x\n</ca>",
        "cipher " + std::string(248, 'A') + " up x",
        "cipher \"x",
    };
    for (const std::string& lines : hostile) {
        config_contents config;
        EXPECT_NE(refusal([&] { written(config, ";lumrel secret ca.crt\nremote a.example\n" + lines); }), "") << lines;
    }
}

// The hosts whose routes by the network's gateway go with the connection; another host's route is somebody else's.
TEST(OpenVpnConfiguration, NamesTheHostsThatOpenVpnRoutesPastTheTunnel) {
    struct routed {
        std::string names;
        bool dhcp_server;
        bool dns_servers;
    };
    const std::pair<const char*, routed> cases[] = {
        {"remote a.example\nremote 203.0.113.9 443\nremote a.example 1195", {"a.example 203.0.113.9", false, false}},
        {"remote a.example\n<connection>\nremote b.example\n</connection>", {"a.example b.example", false, false}},
        {"remote a.example\nroute 198.51.100.7 255.255.255.255 net_gateway\nroute b.example default net_gateway 5\n"
         "route 198.51.100.8 255.255.255.255\nroute 198.51.100.0 255.255.255.0 net_gateway\n"
         "route 198.51.100.9 default vpn_gateway\nsetenv opt route c.example 255.255.255.255 net_gateway",
         {"a.example 198.51.100.7 b.example c.example", false, false}},
        // the server by its keyword, a gateway's keyword, and a blank netmask for the host's
        {"remote a.example\nroute remote_host 255.255.255.255 net_gateway\nroute vpn_gateway default net_gateway\n"
         "route 198.51.100.10 \"\" net_gateway",
         {"a.example 198.51.100.10", false, false}},
        {"remote a.example\nhttp-proxy proxy.example 8080", {"a.example proxy.example", false, false}},
        {"remote a.example\nredirect-gateway def1 bypass-dhcp", {"a.example", true, false}},
        {"remote a.example\nredirect-private bypass-dns", {"a.example", false, true}},
        {"remote a.example\nredirect-gateway def1\nsetenv opt redirect-private bypass-dhcp bypass-dns",
         {"a.example", true, true}},
    };
    for (const auto& [file, expected] : cases) {
        config_contents config;
        const auto options = read_openvpn_options(config, read_connection_file(config, file));
        const openvpn_routed_hosts hosts = openvpn_hosts_routed_past_tunnel(config, options);
        EXPECT_EQ(common::join(hosts.names, " "), expected.names) << file;
        EXPECT_EQ(hosts.dhcp_server, expected.dhcp_server) << file;
        EXPECT_EQ(hosts.dns_servers, expected.dns_servers) << file;
    }

    config_contents with_upstream;
    const auto options = read_openvpn_options(with_upstream, read_connection_file(with_upstream, "remote a.example"));
    config_add_proxy(with_upstream, {.kind = proxy_kind::http, .host = "office.example", .port = 3128});
    EXPECT_EQ(common::join(openvpn_hosts_routed_past_tunnel(with_upstream, options).names, " "),
              "a.example office.example");
}

}  // namespace
}  // namespace lumrel
