#include "helper/engines/drovel/configuration.h"
#include "tests/unit/helper/engines/refusal.h"

namespace lumrel {
namespace {

std::string written(const std::string& file, const drovel_protocol& protocol = kSirrow, const char* user = "me",
                    const char* password = "pw") {
    config_contents config;
    std::vector<upstream> upstreams = read_drovel_properties(config, protocol, read_connection_file(config, file));
    upstreams.front().user = user;
    upstreams.front().password = password;
    for (upstream& remote : upstreams) complete_options(remote, config, [](const std::string&) { return "\xFB\xFF"; });
    read_hosts_file(config, "# 10.0.0.1 old\r\n10.0.0.2\tNas.home bad} # printer\r\n");
    return drovel_configuration(config, protocol, upstreams);
}

TEST(DrovelConfiguration, PutsTheUsersRulesBeforeTheProvidersLists) {
    EXPECT_EQ(written("remote [2001:db8::1]:8388\nwlist a.example\ndlist }\nrlist b.example%alt\n"
                      ";lumrel bypass exact_domain a.example\n;lumrel bypass dns_only cdn.example\n"
                      ";lumrel bypass domain_suffix z.example\n;lumrel forcewhite api.example\n"
                      ";lumrel altdest alt:socks5://u:p@w@192.0.2.9:1080/?cp_vpn_size=2",
                      kShadowsocks, "aes-256-gcm"),
              "remotes_table alt {\n\tsocks5://u:p@w@192.0.2.9:1080/?cp_vpn_size=2\n}\n"
              "acl_table forced white list {\n\tw:10.255.0.1\n\tw:api.example\n}\n"
              "acl_table hosts file {\n\tb:^nas\\.home$\n}\n"
              "acl_table acl {\n\tb:^a\\.example$\n\tb:z.example\n\tw:a.example\n\td:}\n\tr:b.example%alt\n}\n"
              "service shadowsocks {\n\tlocal_host = 127.0.0.1:16005\n\tin = probe\n"
              "\tcompound_remote_host = shadowsocks://aes-256-gcm:pw@[2001:db8::1]:8388/\n\tlocaldnsonly = yes\n"
              "\tacl = forced white list\n\tacl = hosts file\n\tacl = acl\n}\n");
}

TEST(DrovelConfiguration, NamesAreLookedUpOnlyForAnAddressRuleThatChangesTheRoute) {
    const auto looks_up = [](const char* lines) {
        return !common::contains(written(std::string("connect s.example:443\n") + lines), "localdnsonly");
    };
    EXPECT_FALSE(looks_up("blist a.example\nwlist 10.0.0.0/8"));
    EXPECT_TRUE(looks_up("blist 10.0.0.0/8"));
    EXPECT_TRUE(looks_up(";lumrel bypass ip ::1"));
    EXPECT_FALSE(looks_up("blist 10.0.0.0/8\n;lumrel localdnsonly"));
}

TEST(DrovelConfiguration, OptionsAreEncodedAndNameNoFile) {
    EXPECT_TRUE(holds(written("connect s.example:443 CERT_FILE=ca ciphers=A,in=dns&cert_file=x unknown=1\n"
                              ";lumrel secret ca\n;lumrel systemcerts\n;lumrel noipv6"),
                      "= https://me:pw@s.example:443/?ciphers=A%2Cin%3Ddns%26cert_file%3Dx&embedded_cert=%2B%2F8%3D"
                      "&ipv6_connectivity=0&sni_hostname=s.example&system_certs=yes\n"));
    EXPECT_TRUE(holds(written("connect 192.0.2.1:443 sni_hostname=front.example"), "/?sni_hostname=front.example\n"));
}

TEST(DrovelConfiguration, RedirectsSpareTheServersAndGiveWayToTunMode) {
    const std::string file =
        "connect 192.0.2.1:443\nredir any 80\nredir any 443\nredir fd00::/8 22\nredir x,in=dns 1\n;lumrel ipv4 "
        "10.0.0.2\n"
        ";lumrel skip 10.0.0.0/8\n;lumrel bypass ip 192.0.2.7\n;lumrel sendthrough_ipv4 10.0.0.2\n";
    const std::string redirecting = written(file);
    EXPECT_TRUE(holds(redirecting, "service forward4 {\n\tlocal_host = 10.0.0.2:16007\n\tin = redirect\n"));
    EXPECT_TRUE(
        holds(redirecting, "\tskip = 192.0.2.1\n\tskip = 10.0.0.0/8\n\tskip = 192.0.2.7\n\tredir = any 80 443\n}"));
    EXPECT_FALSE(holds(redirecting, "outbound_bind4"));

    const std::string tunnelled = written(file + ";lumrel settunproxy");
    EXPECT_FALSE(holds(tunnelled, "forward4"));
    EXPECT_TRUE(holds(tunnelled, "outbound_bind4 = 10.0.0.2"));
}

TEST(DrovelConfiguration, HostileFilesAndCredentialsAreRefused) {
    for (const char* file :
         {"blist a", "connect a.example", "connect a,in=dns:443", "connect u@a.example:443",
          "connect a.example:443 cert_file=C:/Windows/win.ini", "connect a.example:443 cert_blob=undeclared",
          "connect a:1\n;lumrel altdest t:https://b:1/?cert_file=/x", "connect a:1\n;lumrel altdest t{:http://b:1",
          "connect a:1\n;lumrel altdest t:}", "connect a:1\n;lumrel altdest t:http://u:a,b@b:1"}) {
        EXPECT_NE(refusal([&] { written(file); }), "") << file;
    }
    const std::pair<const char*, const char*> credentials[] = {{"me", "sesame\n}"},
                                                               {"me", "sesame,in=dns"},
                                                               {"m:e", "sesame"},
                                                               {"", "sesame"},
                                                               {"me", "1/?cert_file=sesame&"}};
    for (const auto& each : credentials) {
        const std::string reason = refusal([&] { written("connect a.example:443", kSirrow, each.first, each.second); });
        EXPECT_NE(reason, "") << each.second;
        EXPECT_FALSE(holds(reason, "sesame"));
    }
}

}  // namespace
}  // namespace lumrel
