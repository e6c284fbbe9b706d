#include "helper/engines/openvpn/management.h"
#include "helper/service/library/sockets.h"
#include "tests/unit/helper/engines/refusal.h"

namespace lumrel {
namespace {

// The test is OpenVPN, and says its part in advance.
class OpenVpnManagement : public testing::Test {
protected:
    void SetUp() override {
        const common::Socket listener(socket(AF_INET, SOCK_STREAM, 0));
        SOCKADDR_INET address = common::to_socket_address({.bytes = {127, 0, 0, 1}});
        auto* const generic = reinterpret_cast<sockaddr*>(&address);
        int size = sizeof address;
        ASSERT_EQ(bind(listener.get(), generic, size) | listen(listener.get(), 1) |
                      getsockname(listener.get(), generic, &size),
                  0);
        config.management_socket.reset(socket(AF_INET, SOCK_STREAM, 0));
        ASSERT_EQ(connect(config.management_socket.get(), generic, size), 0);
        openvpn.reset(accept(listener.get(), nullptr, nullptr));
        config.auth_user = "me";
        config.auth_password = "a\"b\\";
    }

    void say(std::string_view text) { send_all(openvpn.get(), text); }

    std::string heard() {
        shutdown(config.management_socket.get(), SD_SEND);
        return recv_with_timeout(openvpn.get(), 4096).value_or("");
    }

    common::Winsock winsock;
    lumrel_config config;
    common::Socket openvpn;
};

TEST_F(OpenVpnManagement, TheStepsOfARouterSucceedInWhateverOrderOpenVpnAsks) {
    config_add_proxy(config, {.kind = proxy_kind::socks, .host = "p.example", .port = 1080});
    say(">PROXY:1,UDP,a.example\r\n>PASSWORD:Need 'Auth' username/password\r\n>STATE:1,WAIT,,,,,,\r\n"
        "1,I,TUN/TAP device tun1 opened\r\nEND\r\n1,CONNECTED,SUCCESS,10.8.0.6,2001:db8::1,1194,,\r\nEND\r\n");
    EXPECT_TRUE(openvpn_send_auth(config) && openvpn_answer_proxy(config) && openvpn_read_ifconfig(config) &&
                openvpn_wait_connected(config));
    EXPECT_EQ(config.tunnel_interface + " " + config.tunnel_address + " " + config.endpoint,
              "tun1 10.8.0.6 [2001:db8::1]:1194");
    EXPECT_TRUE(
        holds(heard(), "proxy SOCKS p.example 1080\nusername \"Auth\" \"me\"\npassword \"Auth\" \"a\\\"b\\\\\"\n"));
}

TEST_F(OpenVpnManagement, AnUnfinishedReportWaitsForItsRest) {
    say(">BYTECOUNT:1,2\r\n>BYTECOUNT:30,4");
    while (config.bytes_in == 0) ASSERT_TRUE(openvpn_get_transferred(config));
    EXPECT_EQ(config.bytes_out, 2);
    say("0\r\n");
    while (config.bytes_in == 1) ASSERT_TRUE(openvpn_get_transferred(config));
    EXPECT_EQ(config.bytes_out, 40);
}

TEST_F(OpenVpnManagement, FailuresLeaveTheirReason) {
    config.auth_password = "x\nsignal SIGHUP";
    const std::pair<const char*, const char*> cases[] = {
        {">PASSWORD:Need 'Auth' username/password\n", "control character"},
        {">PASSWORD:Need 'Private Key' password\n", "'Private Key'"},
        {">STATE:1,CONNECTED,ROUTE_ERROR,10.8.0.6,192.0.2.1,1194,,\n", "ROUTE_ERROR"},
        {">FATAL:no adapter\n", "no adapter"},
    };
    for (const auto& [line, reason] : cases) {
        say(line);
        EXPECT_FALSE(openvpn_wait_connected(config));
        EXPECT_TRUE(holds(config.failure_text, reason));
    }
    EXPECT_FALSE(holds(heard(), "SIGHUP"));
}

}  // namespace
}  // namespace lumrel
