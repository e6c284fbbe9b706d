#include "gui/settings/upstream_proxy.h"

#include <gtest/gtest.h>

namespace {

constexpr auto kHttp = UpstreamProxyType::Http;
constexpr auto kSocks = UpstreamProxyType::Socks;

std::vector<UpstreamProxy> proxies_of(const wchar_t* setting, bool enabled = true) {
    return system_upstream_proxies([&](std::wstring& servers, std::wstring& bypass) {
        servers = setting;
        bypass = L"<local>";
        return enabled;
    });
}

TEST(UpstreamProxies, FollowTheSystemSetting) {
    const std::pair<const wchar_t*, std::vector<UpstreamProxy>> cases[] = {
        {L"http=a:1;https=b:2;;socks=c:3;", {{kHttp, "a:1"}, {kSocks, "c:3"}}},
        {L"socks=a:1;b:2;http=c:3", {{kSocks, "a:1"}, {kHttp, "b:2"}, {kSocks, "b:2"}}},
        {L"http=me:word@a:1;socks=me@b:2", {{kHttp, "a:1", "me", "word"}, {kSocks, "b:2"}}},
        {L"HTTP=a:1;http=a=b;http=a@b@c", {}},
    };
    for (auto [setting, expected] : cases) {
        for (UpstreamProxy& proxy : expected) proxy.bypass = "<local>";
        EXPECT_EQ(proxies_of(setting), expected) << setting;
    }
    EXPECT_TRUE(proxies_of(L"a:1", false).empty());
}

}  // namespace
