#include "proxy/app/control_access.h"

#include <gtest/gtest.h>

namespace drovel {
namespace {

constexpr uint16_t kPort = 16004;

TEST(ControlAccess, TellsTheHelperFromThisComputerFromAnyOtherHost) {
    for (const auto& [host, expected] : std::initializer_list<std::pair<const char*, RequestedHost>>{
             {"drovel", RequestedHost::helper},
             {"DroVel", RequestedHost::helper},
             {"drovel:16004", RequestedHost::this_computer},
             {"127.0.0.1", RequestedHost::this_computer},
             {"127.8.9.10:16004", RequestedHost::this_computer},
             {"[::1]", RequestedHost::this_computer},
             {"[::1]:16004", RequestedHost::this_computer},
             {"[0:0:0:0:0:0:0:1]:16004", RequestedHost::this_computer},
             {"[::ffff:127.0.0.1]:16004", RequestedHost::this_computer},
             {"LOCALHOST:16004", RequestedHost::this_computer},
             {"", RequestedHost::foreign},
             {"evil.example:16004", RequestedHost::foreign},
             {"drovel.evil.example", RequestedHost::foreign},
             {"localhost.evil.example:16004", RequestedHost::foreign},
             {"127.0.0.1.evil.example", RequestedHost::foreign},
             {"localhost.", RequestedHost::foreign},
             {"drovel ", RequestedHost::foreign},
             {"localhost:80", RequestedHost::foreign},
             {"localhost:016004", RequestedHost::foreign},
             {"localhost:", RequestedHost::foreign},
             {"127.0.0.1:16004:16004", RequestedHost::foreign},
             {"::1", RequestedHost::foreign},
             {"[::1", RequestedHost::foreign},
             {"[::1]evil", RequestedHost::foreign},
             {"[::1]:80", RequestedHost::foreign},
             {"[::1%1]", RequestedHost::foreign},
             {"[127.0.0.1]", RequestedHost::foreign},
             {"[localhost]", RequestedHost::foreign},
             {"[::2]", RequestedHost::foreign},
             {"[::ffff:192.0.2.1]", RequestedHost::foreign},
             {"192.0.2.1:16004", RequestedHost::foreign},
             {"0.0.0.0:16004", RequestedHost::foreign},
         }) {
        EXPECT_EQ(classify_host(host, kPort), expected) << host;
    }
    EXPECT_EQ(classify_host(std::nullopt, kPort), RequestedHost::foreign);
}

}  // namespace
}  // namespace drovel
