#include "proxy/config/configuration.h"

#include "proxy/redirect/filter.h"
#include "tests/unit/proxy/captured_log.h"

namespace drovel {
namespace {

const std::string kDirect = "compound_remote_host = direct://\n";
const std::string kSocks = "in = socks, local_host = 127.0.0.1:1080,\n";

std::string service_with(const std::string& lines) {
    return "service s {\n" + lines + "\n}\n";
}

std::string remote(const std::string& uri) {
    return service_with(kSocks + "compound_remote_host = " + uri);
}

TEST(Configuration, RefusesTheFirstErrorInItsOwnWords) {
    const std::pair<std::string, const char*> cases[] = {
        {"# nothing", "configuration file contained no services"},
        {"\nservice{",
         "conf error: expected service, acl_table, remotes_table or blob definition on line 2 ('service{')"},
        {"service x{\n\n", "unclosed service definition on line 2"},
        {"remotes_table x {", "unclosed table definition on line 1"},
        {"blob x {\na", "unclosed blob definition on line 2"},
        {service_with("in = socks,, blackhole = no"), "expected key = value on line 2"},
        {service_with("https_password = \"a,b\""), "expected key = value on line 2"},
        {service_with("https_ciphers = \"\""), "invalid https_ciphers value on line 2"},
        {service_with("blackhole = YES"), "invalid blackhole value"},
        {service_with("max_incoming_connections_per_interval = 256"),
         "invalid max_incoming_connections_per_interval value"},
        {service_with("dns_cache_ttl = +5"), "invalid dns_cache_ttl value"},
        {service_with("outbound_bind4 = ::1"), "invalid outbound_bind4 value"},
        {service_with("local_host = 127.0.0.1:65536"), "invalid local_host value"},
        {service_with("redir = any 0"), "invalid port value '0' on line 2"},
        {service_with("redir = any 80x"), "expected numeric port(s) value on line 2"},
        {service_with("redir = 10.0.0/8 80"), "failed to create redirect rule"},
        {service_with("skip = 10.0.0.0/33"), "failed to create skip host rule"},
        {service_with("acl = later") + "acl_table later {\n}", "referenced table 'later' on line 2 not found"},
        {service_with("dns_host = dot:yes:192.0.2.1:53"), "Failed to parse DNS host type"},
        {service_with("dns_host = doh:https://a:443/q:no:192.0.2.1:443"),
         "Failed to parse out_direct_preferred option"},
        {service_with("dns_host = dns:yes"), "Failed to find dns host endpoint"},
        {service_with(kDirect), "service has no in type set"},
        {service_with(kSocks), "service 's' has no output method defined"},
        {service_with("in = redirect"), "http_connect service 's' is missing 'local_host' definition"},
        {service_with("in = redirect, local_host = a:1;192.0.2.1, redir = any 80"), "local_host is not an IP address"},
        {service_with(kSocks + "in = dns"), "service 's' is missing 'dns_host' definition"},
        {service_with(kSocks + "in = https, https_hostname = a"),
         "service 's' is missing 'https_cert_chain' definition"},
        {service_with(kSocks + "in = https, https_hostname = a, https_cert_chain = b, https_private_key = c"),
         "failed to load private key blob\r\nERROR: service 's' failed to setup TLS server context"},
        {remote("http://192.0.2.1:1\n" + kDirect), "multiple remotes with differing protocols"},
        {remote("ftp://192.0.2.1:21"), "Unsupported scheme 'ftp' in compound remote"},
        {remote("https://192.0.2.1"), "Compound remote has no port"},
        {remote("http://user@192.0.2.1:1"), "Compound remote has username, but no password"},
        {remote("http://:secret@192.0.2.1:1"), "Compound remote has password, but no username"},
        {remote("shadowsocks://192.0.2.1:1"), "no username/cipher + password combination"},
        {remote("shadowsocks://rc4:secret@192.0.2.1:1"), "unknown shadowsocks cipher method rc4"},
        {remote("http://192.0.2.1:1/?a=1&&b=2"), "invalid syntax for optional arguments"},
        {remote("http://192.0.2.1:1/?cp_vpn_timeout=-1"), "invalid cp_vpn_timeout value"},
        {remote("http://192.0.2.1:1/?cp_tls_split_size=256"), "invalid cp_tls_split_sizevalue"},
        {remote("https://192.0.2.1:1/?cert_blob=none"), "could not find referenced cert blob 'none'"},
        {remote("https://192.0.2.1:1/?embedded_cert=YWI"), "failed to decode embedded cert"},
        {"remotes_table r {\nhttp://u:secret@192.0.2.1\n}", "Can't parse remote host 'http://***@192.0.2.1'"},
        {"remotes_table r {\nhttp://192.0.2.1:1\nsocks5://192.0.2.1:2\n}", "remotes table r contains an error"},
        {"acl_table a {\nbb.c\n}", "failed to parse table entry 'bb.c' on line 2"},
        {"acl_table a {\nr:b.c%alt\n}", "entry 'r:b.c%alt' has invalid redirection pointer"},
        {"acl_table a {\nd:(\n}", "Can't compile regex from 'd:('"},
    };
    for (const auto& [text, message] : cases) {
        const CapturedLog log(LOG_YAP);
        EXPECT_FALSE(parse_config(text)) << text;
        EXPECT_TRUE(log.holds(message)) << log.text();
        EXPECT_FALSE(log.holds("secret")) << log.text();
    }
}

TEST(Configuration, MergesRepeatedLinesAndIgnoresUnknownOnes) {
    const auto configuration = parse_config(
        "acl_table forced white list { ignored\r\n}\r\n" +
        service_with("; comment\nin = probe\nlocal_host = [::1]:16005\nipv6_connectivity = no\n"
                     "compound_remote_host = http://192.0.2.1:1\ncompound_remote_host = http://192.0.2.2:1\n"
                     "compound_remote_host = http://a:b@192.0.2.1:1\nacl = forced white list, acl = forced white list\n"
                     "redir = 10.0.0.0/8 80  443\nredir = 10.0.0.0/8 443 8080\nskip = ::1\nskip = ::1/128\n"
                     "outbound_bind4 = 192.0.2.9\ndns_host = doh:https://a/q:no:https://a/q;192.0.2.7;2001:db8::7"));
    ASSERT_TRUE(configuration);
    service& read = configuration->services.front();
    EXPECT_EQ(read.local_host->addresses.at(0).text(), "[::1]:16005");
    EXPECT_EQ(read.acl_tables.size(), 1U);
    EXPECT_EQ(read.skip_rules.size(), 1U);
    EXPECT_EQ(read.redirect_rules.at(0).ports, (std::vector<uint16_t>{80, 443, 8080}));
    EXPECT_EQ(read.dns_hosts.at(0).doh_template, "https://a/q");
    EXPECT_EQ(read.dns_hosts.at(0).endpoint.addresses.at(1).text(), "[2001:db8::7]:443");
    EXPECT_EQ(configuration->dns_binding.dns_bind4->text(), "192.0.2.9");
    for (const char* first : {"192.0.2.2", "192.0.2.1", "192.0.2.2"})
        EXPECT_EQ(next_service_remote(read)[0].endpoint.text, first);
}

TEST(CompoundRemote, TakesCredentialsAsTheyAreWritten) {
    for (const std::string password :
         {"", "a:b", "a%20b", "x/y+z=", "/begins", "12/34", "12#x", "12?x", "p@ss", "a?b#c"}) {
        for (const std::string user : {"ann", "ann@mail.example"}) {
            const auto read = parse_compound_remote("http://" + user + ":" + password + "@[2001:db8::1]:8080/?a=b", {});
            ASSERT_TRUE(read && read->credentials) << user << " " << password;
            EXPECT_EQ(read->credentials->username, user);
            EXPECT_EQ(read->credentials->password, password);
            EXPECT_EQ(read->endpoint.addresses.at(0).text(), "[2001:db8::1]:8080");
        }
    }
}

TEST(CompoundRemote, ReadsItsOptions) {
    const auto read = parse_compound_remote(
        "socks5://192.0.2.1:1/?CP_HOST_SIZE=0&cp_vpn_size=7x&cp_vpn_size=8&cp_connection_failure_ttl=0&"
        "cp_strict_tls=false&ipv6_connectivity=yes&ipv4_connectivity=1&",
        {});
    ASSERT_TRUE(read);
    const pool_options& options = read->options;
    EXPECT_EQ(options.cp_host_size, 3);
    EXPECT_EQ(options.cp_vpn_size, 7);
    EXPECT_EQ(options.cp_connection_failure_ttl, 0U);
    EXPECT_TRUE(options.cp_strict_tls && options.ipv4_connectivity && !options.ipv6_connectivity);
}

TEST(RedirectFilter, IsWrittenInEachListenersFamily) {
    const auto configuration =
        parse_config(service_with(kDirect + "in = redirect, local_host = 127.0.0.1:16006, redir = any 80 443\n"
                                            "skip = 10.0.0.0/8, skip = ::1, skip = 192.0.2.7") +
                     service_with(kDirect + kSocks) +
                     service_with(kDirect + "in = redirect, local_host = [::1]:7, redir = 2001:db8::/32"));
    EXPECT_EQ(build_filter(configuration->services),
              "false or  (outbound and  (true and  (ip.DstAddr < 10.0.0.0 or ip.DstAddr > 10.255.255.255)  and "
              "ip.DstAddr != 192.0.2.7 and ip.DstAddr != 127.0.0.1 and  ( udp.DstPort == 443 or tcp.DstPort == 80 or "
              "tcp.DstPort == 443) ) )  or  (inbound and ip.SrcAddr == 127.0.0.1 and tcp.SrcPort == 16006) "
              " or  (outbound and  (true and ipv6.DstAddr != ::1 and ipv6.DstAddr >= "
              "2001:0db8:0000:0000:0000:0000:0000:0000 and ipv6.DstAddr <= 2001:0db8:ffff:ffff:ffff:ffff:ffff:ffff and "
              " ( udp.DstPort == 443) ) )  or  (inbound and ipv6.SrcAddr == ::1 and tcp.SrcPort == 7) ");
}

}  // namespace
}  // namespace drovel
