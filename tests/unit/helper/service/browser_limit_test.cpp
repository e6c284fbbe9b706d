#include "helper/service/library/browser_limit.h"

#include <gtest/gtest.h>

#include "common/registry.h"

namespace {

constexpr wchar_t kChrome[] = LR"(Software\Policies\Google\Chrome)";
constexpr wchar_t kBrave[] = LR"(Software\Policies\BraveSoftware\Brave)";
constexpr wchar_t kEdge[] = LR"(Software\Policies\Microsoft\Edge)";

std::optional<DWORD> limit_of(const wchar_t* browser) {
    return common::read_registry_dword(HKEY_LOCAL_MACHINE, browser, L"MaxConnectionsPerProxy");
}

void administer(const wchar_t* browser, DWORD limit) {
    common::write_registry_dword(HKEY_LOCAL_MACHINE, browser, L"MaxConnectionsPerProxy", limit);
}

TEST(BrowserLimit, LeavesEveryAdministratorsPolicyAsItWas) {
    administer(kChrome, 40);
    lumrel::set_browser_proxy_connection_limit();
    lumrel::set_browser_proxy_connection_limit();
    for (const wchar_t* browser : {kChrome, kBrave, kEdge}) EXPECT_EQ(limit_of(browser), 99u);

    administer(kEdge, 12);
    lumrel::reset_browser_proxy_connection_limit();
    EXPECT_EQ(limit_of(kChrome), 40u);
    EXPECT_EQ(limit_of(kBrave), std::nullopt);
    EXPECT_EQ(limit_of(kEdge), 12u);

    administer(kBrave, 99);
    lumrel::reset_browser_proxy_connection_limit();
    EXPECT_EQ(limit_of(kBrave), 99u);
}

}  // namespace
