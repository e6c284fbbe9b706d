#include "gui/helperclient/proxy_server_list.h"
#include "gui/helperclient/proxy_settings.h"
#include "tests/unit/support/runtime_fixture.h"
#include "tests/unit/support/temporary_folders.h"

namespace test {
namespace {

class ProxySettingsFile : public RuntimeTest {
protected:
    TemporaryFolder folder;
    const std::wstring path = folder.file(L"OldProxies");
};

TEST_F(ProxySettingsFile, IsReadLeniently) {
    write_text(path,
               "AutoConfigURL first\r\nProxyFlags  3x\r\n\r\nProxyOverride  a\rb\nProxyServer\n"
               "ProxyAutoDiscoveryFlags 4294967296\nAutoConfigURL last");
    ProxySettings settings{.server = L"kept", .autodiscovery_flags = 1};
    ASSERT_TRUE(load_proxy_settings_file(path, settings));
    EXPECT_EQ(settings, (ProxySettings{L"kept", 3, 0, L" ab", L"last"}));
    EXPECT_EQ(log_text(), "proxy: Don't know what to do with line 'ProxyServer'\n");
}

TEST_F(ProxySettingsFile, CutShortBeforeItsFlagsDoesNotLoad) {
    write_text(path, "ProxyServer a:1\nProxyFl");
    ProxySettings settings;
    EXPECT_FALSE(load_proxy_settings_file(path, settings));
    EXPECT_EQ(settings, ProxySettings{});
}

TEST(ProxyServerList, IsParsed) {
    const std::pair<const wchar_t*, std::vector<ProxyServerEntry>> cases[] = {
        {L"http=a:1;;socks=a:1; a:1", {{L"http", L"a", 1}, {L"socks", L"a", 1}, {L"", L"a", 1}}},
        {L" HTTP = Proxy.Example:8080 ", {{L"http", L"proxy.example", 8080}}},
        {L"[FE80::1]:3128;[::1];[::1]x:1", {{L"", L"fe80::1", 3128}, {L"", L"::1", 0}, {L"", L"::1", 0}}},
        {L"fe80::1;[open:1", {{L"", L"fe80:", 1}, {L"", L"[open:1", 0}}},
        {L"a:8o;a:", {{L"", L"a:8o", 0}, {L"", L"a:", 0}}},
        {L"a:65535;a:65536;a:99999999999", {{L"", L"a", 65535}, {L"", L"a", 0}, {L"", L"a", 0}}},
        {L"http=;=;:80;[]", {}},
    };
    for (const auto& [list, entries] : cases) EXPECT_EQ(parse_proxy_server_list(list), entries) << list;
}

TEST(ProxyServerList, MatchesSchemesOneWayOnly) {
    const auto within = [](const wchar_t* entries, const wchar_t* allowed) {
        return proxy_entries_within(parse_proxy_server_list(entries), parse_proxy_server_list(allowed));
    };
    EXPECT_TRUE(within(L"a:1;http=b:2", L"http=b:2;socks=a:1"));
    EXPECT_FALSE(within(L"socks=a:1", L"a:1"));
    EXPECT_FALSE(within(L"a:1;a:2", L"a:1"));
    EXPECT_FALSE(within(L"b:1", L"a:1"));
    EXPECT_FALSE(within(L"", L"a:1"));
}

}  // namespace
}  // namespace test
