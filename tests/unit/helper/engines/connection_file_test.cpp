#include "helper/engines/file/connection_file.h"

#include "helper/engines/listeners.h"
#include "tests/unit/helper/engines/refusal.h"

namespace lumrel {
namespace {

using namespace std::string_view_literals;

TEST(ConnectionFile, SeparatesDirectivesCommentsAndProperties) {
    config_contents config;
    const auto lines = read_connection_file(
        config,
        "\xEF\xBB\xBF;lumrel name my server\r\n\r\n# note\n  remote a:1 \n#lumrel\tnoipv6\n;lumrelx debug\nlast");
    EXPECT_EQ(config.name, "my server");
    EXPECT_TRUE(config.flags.has(config_flag::no_ipv6));
    EXPECT_FALSE(config.flags.has(config_flag::debug));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].text, "remote a:1");
    EXPECT_EQ(lines[1].number, 7);
}

TEST(ConnectionFile, IgnoresInvalidValues) {
    config_contents config;
    read_connection_file(
        config,
        ";lumrel ipv4 ::1\n;lumrel mtu 1\n;lumrel accept 0.0.0.0\n;lumrel dns a.example\n;lumrel future\n"
        ";lumrel setpac file:///C:/x\n;lumrel setproxy a;b:1\n;lumrel skip 1.2.3.4,in=dns\n"
        ";lumrel settunproxy no\n;lumrel bypass ip x\n");
    EXPECT_TRUE(config.ipv4.empty() && config.accepts.empty() && config.dns_servers.empty() && config.proxies.empty() &&
                config.skips.empty() && config.bypass_rules.empty() && config.mtu == 0);
    EXPECT_FALSE(config.flags.has(config_flag::tun_mode));
}

TEST(ConnectionFile, RefusesNamesThatArePathsAndHiddenLineBreaks) {
    for (const std::string_view text :
         {";lumrel name ../up"sv, ";lumrel name C:x"sv, ";lumrel name NUL"sv, ";lumrel name a\n;lumrel name b"sv,
          ";lumrel secret ..\\..\\SAM"sv, "verb 3\rplugin x"sv, "a\0b"sv, "a\x1A"sv, "\xFF"sv}) {
        config_contents config;
        EXPECT_NE(refusal([&] { read_connection_file(config, text); }), "") << text;
    }
}

TEST(ConnectionFile, TheProxyIsSharedOnlyWhenAllowed) {
    const auto hosts = [](const char* text) {
        config_contents config;
        read_connection_file(config, text);
        return common::join(listening_hosts(config), " ");
    };
    EXPECT_EQ(hosts(";lumrel accept 10.0.0.2\n;lumrel ipv4 10.0.0.3"), "127.0.0.1");
    EXPECT_EQ(hosts(";lumrel accept 10.0.0.2\n;lumrel ipv4 10.0.0.3\n;lumrel allowext"), "127.0.0.1 10.0.0.2");
    EXPECT_EQ(hosts(";lumrel ipv6 fd00::3\n;lumrel ipv4 10.0.0.3\n;lumrel allowext"), "127.0.0.1 10.0.0.3 fd00::3");
}

}  // namespace
}  // namespace lumrel
