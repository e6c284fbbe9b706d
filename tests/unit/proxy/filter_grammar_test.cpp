// The filters that drovel writes, held to the grammar that WinDivertOpen enforces (the stand-in's copy of it).
#include "tests/standins/windivert/filter_grammar.h"

#include "proxy/config/configuration.h"
#include "proxy/redirect/filter.h"
#include "tests/unit/proxy/captured_log.h"

namespace drovel {
namespace {

std::string redirect_service(const std::string& lines) {
    return "service s {\ncompound_remote_host = direct://\nin = redirect, " + lines + "\n}\n";
}

TEST(FilterGrammar, TakesDrovelsOwnFilters) {
    for (const std::string& services :
         {redirect_service("local_host = 127.0.0.1:16006, redir = any 80 443"),
          redirect_service("local_host = 127.0.0.1:1, redir = 10.0.0.0/8 80, skip = 10.1.0.0/16, skip = 10.2.0.1") +
              redirect_service("local_host = [::1]:7, redir = 2001:db8::/32, skip = 2001:db8::1, skip = fe80::/10"),
          std::string("service s {\ncompound_remote_host = direct://\nin = socks, local_host = 127.0.0.1:1080\n}\n")}) {
        const auto configuration = parse_config(services);
        ASSERT_TRUE(configuration) << services;
        const std::optional<std::string> filter = build_filter(configuration->services);
        ASSERT_TRUE(filter);
        const auto error = check_filter_grammar(*filter);
        EXPECT_FALSE(error) << *filter << "\n" << error->text << " at " << error->position;
    }
}

TEST(FilterGrammar, RefusesWhatWinDivertRefuses) {
    EXPECT_FALSE(check_filter_grammar("!(Outbound && tcp.DstPort = 0x50) || ip.SrcAddr >= 10.0.0.1 or ipv6 or false"));
    const std::pair<const char*, unsigned> malformed[] = {
        {"", 0},
        {"outbound and", 12},
        {"tcp.DestPort == 80", 0},
        {"(inbound or tcp", 15},
        {"inbound)", 7},
        {"tcp.DstPort == ", 15},
        {"tcp.DstPort == 80x", 15},
        {"ip.DstAddr == 10.0.0.256", 14},
        {"tcp.DstPort => 80", 13},
        {"inbound outbound", 8},
        {"tcp.DstPort == 80 ; udp", 18},
    };
    for (const auto& [filter, position] : malformed) {
        const auto error = check_filter_grammar(filter);
        ASSERT_TRUE(error) << filter;
        EXPECT_EQ(error->position, position) << filter << ": " << error->text;
    }
}

}  // namespace
}  // namespace drovel
