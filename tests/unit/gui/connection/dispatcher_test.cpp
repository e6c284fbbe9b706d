#include "gui/runtime/folders.h"
#include "gui/runtime/logger.h"
#include "gui/settings/connection_share.h"
#include "tests/unit/gui/connection/dispatcher_fixture.h"

namespace test {
namespace {

const std::string kStopEngine = "REVERT_DNS STOP_CONFIG REMOVE_CONFIG";

bool files_are_gone() {
    return !path_exists(config_folder_path("s.c.conf")) && !path_exists(config_folder_path("s.c"));
}

TEST_F(DispatcherTest, EachTypeSendsItsCommandsInOrder) {
    settings_set_enable_haltmere(true);
    const std::string engine = "START_CONFIG GET_LOG_FILE WAIT_CONN_EST";
    const std::string drovel = "TELL_DR TELL_CFGPROXY ADD_CONFIG GET_REMOTES SET_AUTH " + engine + " SET_DNS";
    const std::pair<ConnectionType, std::string> cases[] = {
        {ConnectionType::OpenVPN, "TELL_OVPN ADD_CONFIG GET_REMOTES SET_AUTH " + engine + " START_HALTMERE"},
        {ConnectionType::Sirrow, drovel},
        {ConnectionType::Shadowsocks, drovel},
        {ConnectionType::Xray, "TELL_XRAY TELL_CFGPROXY ADD_CONFIG GET_REMOTES " + engine + " SET_DNS"},
        {ConnectionType::DNS, "ADD_CONFIG GET_REMOTES " + engine + " SET_DNS"},
    };
    for (const auto& [type, start] : cases) {
        connect(type);
        EXPECT_EQ(commands(), "SET_LOG_LEVEL " + start + " FETCH_LISTENING_ADDRESS");
        EXPECT_TRUE(files_are_gone());
        EXPECT_FALSE(dispatcher->dispatch(connection));

        dispatcher->collect(connection, /*wait=*/true);
        EXPECT_EQ(connection->state(), State::NotConnected);
        EXPECT_EQ(commands(),
                  (type == ConnectionType::OpenVPN ? "SET_LOG_LEVEL STOP_HALTMERE " : "SET_LOG_LEVEL ") + kStopEngine);
        EXPECT_TRUE(announced("2 3 4 1 0"));
        EXPECT_EQ(dispatcher->current_connection(), connection);
    }
}

TEST_F(DispatcherTest, TheHelperFindsFileAndSecretsWhileItStarts) {
    settings_set_share_proxy_connection(true);
    settings_set_pending_connection_share("eth0", "192.168.77.2");
    helper->answer_once(HelperCommand::start_config, kSilence);
    connection = make_connection(ConnectionType::Sirrow);
    dispatcher->dispatch(connection);

    const Frame start = helper->take(HelperCommand::start_config);
    const auto added = helper->take(HelperCommand::add_config).as<ipc::AddConfigRequest>();
    EXPECT_EQ(added.kind, ipc::ConnectionKind::sirrow);
    EXPECT_TRUE(common::contains(read_text(common::to_wide(added.path.text())), ";lumrel accept 192.168.77.2\n"));
    EXPECT_EQ(read_text(config_folder_path("s.c\\ca.crt")).size(), 3U);
    EXPECT_EQ(settings_get_connection_share_interface_id(), "eth0");
    EXPECT_FALSE(settings_get_display_api_server_errors());

    helper->reply(start, {});
    ASSERT_TRUE(reaches(State::Connected));
    EXPECT_TRUE(settings_get_display_api_server_errors());
}

TEST_F(DispatcherTest, AFailureOrCancellationAtAnyStepUndoesTheEarlierOnes) {
    settings_set_enable_tun_mode_killswitch(true);
    const std::string stop_engine = "SET_LOG_LEVEL " + kStopEngine;
    const std::string stop_all = "SET_LOG_LEVEL STOP_HALTMERE " + kStopEngine;
    const std::pair<HelperCommand, std::string> steps[] = {
        {HelperCommand::set_log_level, ""},
        {HelperCommand::tell_xray, ""},
        {HelperCommand::tell_cfgproxy, ""},
        {HelperCommand::add_config, ""},
        {HelperCommand::set_auth, "SET_LOG_LEVEL REMOVE_CONFIG"},
        {HelperCommand::start_config, stop_engine},
        {HelperCommand::wait_conn_est, stop_engine},
        {HelperCommand::set_dns, stop_engine},
        {HelperCommand::start_haltmere, stop_all},
        {HelperCommand::fetch_listening_address, stop_all},
    };
    for (const auto& [step, undoing] : steps) {
        connection = make_connection(step == HelperCommand::set_auth ? ConnectionType::Sirrow : ConnectionType::Xray);
        for (const bool cancel : {false, true}) {
            SCOPED_TRACE(std::string(ipc::command_name(step)) + (cancel ? " cancelled" : " failed"));
            Logger::instance()->clear_lines();
            helper->answer_once(step, kSilence);
            ASSERT_TRUE(dispatcher->dispatch(connection));
            const Frame request = helper->take(step);
            commands();

            if (cancel) {
                dispatcher->collect(connection, /*wait=*/false);
                ASSERT_TRUE(eventually([&] { return connection->controller<ConnectionController>()->is_stopping(); }));
                if (step == HelperCommand::start_config || step == HelperCommand::wait_conn_est) {
                    helper->take(HelperCommand::cancel_start);
                }
            }
            helper->reply(request, kError);

            ASSERT_TRUE(reaches(cancel ? State::Cancelled : State::Failed));
            const bool has_reason = !cancel && !undoing.empty();
            EXPECT_EQ(commands(), (has_reason ? "GET_LOG " : "") + undoing);
            EXPECT_EQ(log_contains("the helper's reason"), has_reason);
            EXPECT_TRUE(files_are_gone() && dispatcher->all_idle());
        }
    }
}

TEST_F(DispatcherTest, ConnectionsThatCannotStartNeverReachTheHelper) {
    connection = make_connection(ConnectionType::Sirrow);
    server->set_status(ServerStatus::Offline);
    dispatcher->dispatch(connection);
    EXPECT_TRUE(announced("2 5"));
    EXPECT_FALSE(dispatcher->all_idle() || dispatcher->has_active_connection());
    dispatcher->collect_all(/*wait=*/false);
    EXPECT_TRUE(announced("0"));

    server->set_status(ServerStatus::Online);
    server->set_id("..\\s");
    dispatcher->dispatch(connection);
    EXPECT_TRUE(announced("2 8"));

    server.reset();
    dispatcher->dispatch(connection);
    EXPECT_TRUE(announced("2 8"));
    EXPECT_EQ(commands(), "");
}

TEST_F(DispatcherTest, ARedispatchTakesTheFreshConnectionAndSettings) {
    EXPECT_FALSE(dispatcher->redispatch());
    connect(ConnectionType::Xray);
    EXPECT_TRUE(connection->controller<ConnectionController>()->uses_tun_mode());

    settings_set_enable_tun_mode(false);
    settings_set_trace_connectivity(true);
    replacement = make_connection(ConnectionType::Xray);
    EXPECT_TRUE(dispatcher->redispatch());
    EXPECT_TRUE(announced("2 3 4 1 0 2 3 4"));
    EXPECT_EQ(dispatcher->current_connection(), replacement);
    const auto controller = replacement->controller<ConnectionController>();
    EXPECT_FALSE(controller->uses_tun_mode() || controller->drovel_logs_connections());
    EXPECT_TRUE(controller->xray_debug_for_trace());
}

TEST_F(DispatcherTest, DisconnectsWhileQuittingThoughTheServerIsGone) {
    connect(ConnectionType::Sirrow);
    commands();
    server.reset();
    application_quitting = true;
    dispatcher->collect_all(/*wait=*/true);
    EXPECT_EQ(commands(), "SET_LOG_LEVEL " + kStopEngine);
    EXPECT_FALSE(dispatcher->dispatch(connection));
}

// Wine has no ShutdownBlockReasonCreate, and here there is no window either.
TEST_F(DispatcherTest, TheSessionEndsInOrderEvenIfItCannotBeHeldUp) {
    connect(ConnectionType::Sirrow);
    commands();
    session_ending = true;
    dispatcher->host_going_down();
    EXPECT_EQ(connection->state(), State::NotConnected);
    EXPECT_EQ(commands(), "STOP_HALTMERE EXIT");
    for (const char* line : {"Failed to revert DNS", "Failed to stop connection", "Failed to remove config",
                             "Connection dispatcher; system shutdown can proceed"}) {
        EXPECT_TRUE(log_contains(line)) << line;
    }
}

}  // namespace
}  // namespace test
