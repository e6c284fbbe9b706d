#include "common/program_path.h"
#include "common/utf.h"
#include "tests/unit/gui/helperclient/helper_app_fixture.h"

namespace test {
namespace {

class HelperCommands : public HelperAppTest {
protected:
    void SetUp() override { initialize(); }
};

TEST_F(HelperCommands, RequestsCarryTheirFields) {
    helper->answer(HelperCommand::add_config, ok_text(std::string(251, 'n')));
    EXPECT_EQ(app->add_config(L"C:\\Zoë\\a.conf", ipc::ConnectionKind::xray), std::string(250, 'n'));
    const auto added = helper->take(HelperCommand::add_config).as<ipc::AddConfigRequest>();
    EXPECT_EQ(added.path.text(), "C:\\Zoë\\a.conf");
    EXPECT_EQ(added.kind, ipc::ConnectionKind::xray);

    const std::string longest(255, 'p');
    EXPECT_TRUE(app->set_auth("vpn", "zoe", longest));
    const auto auth = helper->take(HelperCommand::set_auth).as<ipc::SetAuthRequest>();
    EXPECT_EQ(auth.name.text() + ' ' + auth.user.text() + ' ' + auth.password.text(), "vpn zoe " + longest);

    helper->answer(HelperCommand::ping_host, ok(ipc::PingReply{12.5, 25}));
    EXPECT_EQ(app->ping_host("203.0.113.9", 443, "192.168.1.1").value().milliseconds, 12.5);
    const auto ping = helper->take(HelperCommand::ping_host).as<ipc::PingRequest>();
    EXPECT_EQ(ping.host.text() + ' ' + ping.gateway.text(), "203.0.113.9 192.168.1.1");
    EXPECT_EQ(ping.port, 443);

    EXPECT_TRUE(app->tell_ovpn() && app->tell_dr() && app->tell_xray() && app->tell_cfgproxy());
    for (const auto& [command, file] : {std::pair{HelperCommand::tell_ovpn, L"com.zembric.tunshim.exe"},
                                        {HelperCommand::tell_dr, L"com.zembric.drovel.exe"},
                                        {HelperCommand::tell_xray, L"com.zembric.xray.exe"},
                                        {HelperCommand::tell_cfgproxy, L"gui_helperclient_tests.exe"}}) {
        EXPECT_EQ(helper->take(command).as<ipc::Path>().text(), common::to_utf8(common::sibling_path(file)));
    }
}

TEST_F(HelperCommands, TextsThatDoNotFitAreNeverCutAndSent) {
    const std::string too_long(256, 's');
    EXPECT_EQ(app->add_config(std::wstring(512, L'é'), ipc::ConnectionKind::xray), "");
    EXPECT_FALSE(app->set_auth("vpn", too_long, "secret"));
    EXPECT_FALSE(app->set_auth("vpn", "zoe", too_long));
    EXPECT_EQ(helper->take_names(), "");
    EXPECT_EQ(log_text(),
              "ADD_CONFIG: the path is longer than 1023 bytes; not sent\n"
              "SET_AUTH: the user name is longer than 255 bytes; not sent\n"
              "SET_AUTH: the password is longer than 255 bytes; not sent\n");
}

TEST_F(HelperCommands, TransferredBytesTellADeadEngineFromASilentHelper) {
    helper->answer(HelperCommand::get_transferred, ok(ipc::TransferredReply{1ull << 40, 2}));
    const TransferredBytes counted = app->get_transferred("vpn").value();
    EXPECT_TRUE(counted.valid && counted.bytes_in == 1ull << 40 && counted.bytes_out == 2);

    helper->answer(HelperCommand::get_transferred, {HelperStatus::error});
    EXPECT_FALSE(app->get_transferred("vpn"));

    helper->answer(HelperCommand::get_transferred, kSilence);
    hurry_clock(1h);
    EXPECT_FALSE(app->get_transferred("vpn").value().valid);
}

TEST_F(HelperAppTest, PollingAnUninitialisedHelperOnlyRequestsAProbe) {
    helper->answer(HelperCommand::version, kSilence);
    EXPECT_FALSE(app->get_transferred("vpn").value().valid);
    EXPECT_FALSE(app->fetch_listening_address("vpn"));
    helper->take(HelperCommand::version);
    EXPECT_EQ(helper->take_names(), "");
    EXPECT_EQ(times_logged(": no helper app"), 2u);
}

TEST_F(HelperCommands, ListenersAreReadOrRefusedAsAWhole) {
    const auto fetch = [&](const std::string& json) {
        Logger::instance()->clear_lines();
        helper->answer(HelperCommand::fetch_listening_address, ok_text(json + '\0'));
        return app->fetch_listening_address("vpn");
    };
    using Listeners = std::vector<ListeningAddress>;
    EXPECT_EQ(fetch("{}"), Listeners{});
    EXPECT_EQ(fetch(R"({"http": [{"host": "a", "port": 65535}], "SOCKS": [{"host": "::1", "port": 1}]})"),
              (Listeners{{ListeningProtocol::Socks, "::1", 1}, {ListeningProtocol::Http, "a", 65535}}));

    const std::pair<const char*, std::string> faults[] = {
        {"{", "returned invalid data"},
        {"[]", "returned invalid data"},
        {R"({"http": [1]})", "returned invalid data"},
        {R"({"http": [{"host": "a"}]})", "returned invalid data"},
        {R"({"Socks5": [{"host": "a", "port": 1}]})", "returned invalid data"},
        {R"({"http": {}})", "returned incorrectly formatted data"},
        {R"({"http": [{"host": 1, "port": 1}]})", "did not return a listening host"},
        {R"({"http": [{"host": "a", "port": -1}]})", "did not return a listening port"},
        {R"({"http": [{"host": "a", "port": 1.5}]})", "did not return a listening port"},
        {R"({"http": [{"host": "a", "port": 65536}]})", "did not return a listening port"},
    };
    for (const auto& [json, complaint] : faults) {
        EXPECT_FALSE(fetch(json)) << json;
        EXPECT_EQ(log_text(), "Helper app " + complaint + "\n") << json;
    }
}

TEST_F(HelperCommands, TablesAreReadWithinTheirBounds) {
    ipc::OutboundBytesReply table{.count = 1000};
    ipc::OutboundRow last{.tag = ipc::TextField<64>("direct"), .bytes_in = 3, .bytes_out = 4};
    last.name.bytes.fill('n');
    table.rows[127] = last;
    helper->answer(HelperCommand::get_outbound_bytes, ok(table));
    std::vector<OutboundBytes> rows(1);
    EXPECT_EQ(app->get_outbound_bytes("vpn", rows), HelperQueryResult::done);
    ASSERT_EQ(rows.size(), 128u);
    EXPECT_EQ(rows.back().name + rows.back().tag, std::string(64, 'n') + "direct");
    EXPECT_TRUE(rows.back().bytes_in == 3 && rows.back().bytes_out == 4);

    helper->answer(HelperCommand::get_remotes, ok(ipc::RemotesReply{3, 2, ipc::TextField<16384>("a:1,b:2")}));
    const RemoteList remotes = app->get_remotes("vpn");
    EXPECT_EQ(remotes.text, L"a:1,b:2");
    EXPECT_FALSE(remotes.complete);
}

TEST_F(HelperCommands, AnOlderHelperIsNotedOnceAndAskedForItsEndpointInstead) {
    for (const auto command :
         {HelperCommand::enable_tcp_stats, HelperCommand::get_outbound_bytes, HelperCommand::get_remotes}) {
        helper->answer(command, {HelperStatus::bad_request});
    }
    const struct {
        std::string endpoint;
        RemoteList expected;
    } cases[] = {
        {"a:1," + std::string(250, 'b'), {L"a:1," + std::wstring(250, L'b'), true}},
        {"a:1," + std::string(251, 'b'), {L"a:1", false}},
        {std::string(255, 'b'), {L"", false}},
    };
    for (const auto& [endpoint, expected] : cases) {
        helper->answer(HelperCommand::get_endpoint, ok(ipc::Endpoint(endpoint)));
        const RemoteList remotes = app->get_remotes("vpn");
        EXPECT_EQ(remotes.text, expected.text);
        EXPECT_EQ(remotes.complete, expected.complete);

        ipc::TcpStatsReply counts;
        std::vector<OutboundBytes> rows;
        EXPECT_EQ(app->enable_tcp_stats(3, counts), HelperQueryResult::older_helper);
        EXPECT_EQ(app->get_outbound_bytes("vpn", rows), HelperQueryResult::older_helper);
    }
    EXPECT_EQ(times_logged("the VPN helper does not know the command (an older helper)"), 3u);
}

TEST_F(HelperCommands, TheKillSwitchStateIsCachedUntilItIsInDoubt) {
    EXPECT_TRUE(app->start_haltmere());
    EXPECT_TRUE(app->is_haltmere_active() && app->is_haltmere_active_nowait());
    EXPECT_TRUE(app->stop_haltmere());
    EXPECT_FALSE(app->is_haltmere_active());
    EXPECT_EQ(helper->take_names(), "START_HALTMERE STOP_HALTMERE");
    EXPECT_EQ(state_changes.count(), 2);

    helper->answer(HelperCommand::stop_haltmere, {HelperStatus::error});
    EXPECT_FALSE(app->stop_haltmere());
    EXPECT_EQ(state_changes.count(), 2);
    helper->answer(HelperCommand::haltmere_active, ok(true));
    EXPECT_TRUE(app->is_haltmere_active());
    EXPECT_EQ(state_changes.count(), 3);
}

}  // namespace
}  // namespace test
