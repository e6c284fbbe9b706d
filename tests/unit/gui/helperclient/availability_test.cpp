#include "common/file.h"
#include "common/handle.h"
#include "common/program_path.h"
#include "gui/helperclient/helper_connection.h"
#include "gui/helperclient/helper_version.h"
#include "gui/runtime/folders.h"
#include "gui/runtime/text.h"
#include "gui/settings/program_settings.h"
#include "tests/unit/gui/helperclient/helper_app_fixture.h"

namespace test {
namespace {

using HelperAvailability = HelperAppTest;

const Answer kOtherVersion = ok(ipc::VersionReply{0, 1, 1, 2});

TEST_F(HelperAvailability, ConcurrentFirstCommandsClaimOnceAndShutdownLetsGo) {
    const auto set_dns = [&] { return app->set_dns("vpn"); };
    auto other = std::async(std::launch::async, set_dns);
    EXPECT_TRUE(set_dns() && other.get());
    EXPECT_EQ(helper->take_names(), kClaimSequence + " SET_DNS SET_DNS");

    EXPECT_TRUE(app->shutdown());
    EXPECT_TRUE(app->shutdown());
    EXPECT_EQ(helper->take_names(), "STOP_HALTMERE EXIT");
}

TEST_F(HelperAvailability, QuittingAbandonsAClaimThatTheHelperLeavesUnanswered) {
    helper->answer(HelperCommand::set_log_path, kSilence);
    auto claiming = std::async(std::launch::async, [&] { return app->initialize(); });
    const Frame unanswered = helper->take(HelperCommand::set_log_path);

    auto quitting = std::async(std::launch::async, [&] { return app->shutdown(); });
    // The claim would wait two minutes for its answer; this only keeps a failure from hanging the test.
    const bool quit_before_answer = quitting.wait_for(60s) == std::future_status::ready;
    if (!quit_before_answer) helper->reply(unanswered, {});
    EXPECT_TRUE(quit_before_answer);
    EXPECT_FALSE(claiming.get());
    quitting.get();
    EXPECT_EQ(helper->take_names(), "VERSION GET_OWNER");
    EXPECT_LOGGED("VPN helper is still being set up; abandoning that");
}

TEST_F(HelperAvailability, QuittingLetsAClaimThatIsAnsweredEndAndThenLetsGo) {
    helper->answer(HelperCommand::set_log_path, kSilence);
    auto claiming = std::async(std::launch::async, [&] { return app->initialize(); });
    const Frame late = helper->take(HelperCommand::set_log_path);
    auto quitting = std::async(std::launch::async, [&] { return app->shutdown(); });
    helper->reply(late, {});
    EXPECT_TRUE(claiming.get());
    EXPECT_TRUE(quitting.get());
    EXPECT_EQ(helper->take_names(),
              "VERSION GET_OWNER SET_LOG_LEVEL SET_TMP_DIR SET_MAX_CON TELL_HALTMERE "
              "STOP_HALTMERE EXIT");
}

TEST_F(HelperAvailability, ACommandThatWaitedBehindTheAbandonedClaimDoesNotClaimAgain) {
    helper->answer(HelperCommand::set_log_path, kSilence);
    auto claiming = std::async(std::launch::async, [&] { return app->initialize(); });
    helper->take(HelperCommand::set_log_path);
    auto pinging = std::async(std::launch::async, [&] { return app->ping_host("192.0.2.7", 443, "10.0.0.1"); });
    std::this_thread::sleep_for(500ms);  // there is nothing to see of a thread that waits for the claim

    auto quitting = std::async(std::launch::async, [&] { return app->shutdown(); });
    // A second claim would wait two minutes too; this only keeps a failure from hanging the test.
    const bool quit_in_time = quitting.wait_for(30s) == std::future_status::ready;
    if (!quit_in_time) helper->reply(helper->take(HelperCommand::set_log_path), {});
    EXPECT_TRUE(quit_in_time);
    EXPECT_FALSE(pinging.get());
    EXPECT_FALSE(claiming.get());
    quitting.get();
    EXPECT_EQ(helper->take_names(), "VERSION GET_OWNER");
}

TEST_F(HelperAvailability, TheHelperGetsThisUsersFoldersAndItsLogIsRelayed) {
    settings_set_verbose_logging(true);
    ASSERT_TRUE(create_directory_tree(split_path(get_config_folder()).folder));
    write_text(get_config_folder(), "a file in the folder's place");
    ASSERT_TRUE(app->initialize());

    const auto path_sent = [&](HelperCommand command) {
        return utf8_to_wstring(helper->take(command).as<ipc::Path>().view());
    };
    const std::wstring log_file = get_logs_folder() + L"\\helper.log";
    EXPECT_EQ(path_sent(HelperCommand::set_log_path), log_file);
    EXPECT_EQ(path_sent(HelperCommand::set_tmp_dir), get_config_folder());
    EXPECT_EQ(path_sent(HelperCommand::tell_haltmere), common::sibling_path(L"com.zembric.haltmere.exe"));
    EXPECT_EQ(helper->take(HelperCommand::set_log_level).as<uint32_t>(), 2u);
    EXPECT_EQ(helper->take(HelperCommand::set_max_con).as<uint32_t>(), 1u);
    EXPECT_TRUE(path_exists(get_config_folder() + L"\\"));

    append_text(log_file, "one\r\n\r\ntw");
    EXPECT_LOGGED("helper: one\n");
    append_text(log_file, "o\n");
    EXPECT_LOGGED("helper: one\nhelper: two\n");
}

// Naming the log file empties it. The relay need not see the file empty: the helper may have written past the old end
// by the time that it looks.
TEST_F(HelperAvailability, AHelperClaimedAgainHasItsEmptiedLogRelayedFromTheStart) {
    initialize();
    const std::wstring log_file = get_logs_folder() + L"\\helper.log";
    append_text(log_file, "before the loss\n");
    EXPECT_LOGGED("helper: before the loss\n");

    application_quitting = true;  // keeps the loss from the probe queue
    helper->hang_up();
    ASSERT_TRUE(eventually([&] { return !app->cancel_start("name"); }));
    application_quitting = false;
    helper->answer_once(HelperCommand::set_log_path, kSilence);
    auto claiming = std::async(std::launch::async, [&] { return app->initialize(); });
    const Frame naming = helper->take(HelperCommand::set_log_path);
    const common::Handle file(CreateFileW(log_file.c_str(), GENERIC_WRITE, common::kShareEverything, nullptr,
                                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    const bool rewritten = file && common::write_all(file.get(), "a helper that was started again\n");
    helper->reply(naming, {});
    ASSERT_TRUE(rewritten);
    ASSERT_TRUE(claiming.get());

    append_text(log_file, "after the claim\n");
    EXPECT_LOGGED("helper: a helper that was started again\nhelper: after the claim\n");
}

TEST_F(HelperAvailability, AFailedStepEndsTheClaimAndShutdownSendsNothing) {
    const std::pair<HelperCommand, const char*> steps[] = {
        {HelperCommand::set_log_level, "unable to configure helper app to use NORMAL log level"},
        {HelperCommand::set_tmp_dir, "unable to configure helper app to use configuration directory C:"},
        {HelperCommand::set_max_con, "unable to limit maximum number of active connections"},
        {HelperCommand::tell_haltmere, "unable to configure vpn killswitch"},
    };
    for (const auto& [command, complaint] : steps) {
        helper->answer_once(command, {HelperStatus::error});
        EXPECT_FALSE(app->start_config("vpn"));
        EXPECT_EQ(app->availability_failure(), Failure::initialization_failed);
        EXPECT_TRUE(log_contains(complaint));
        EXPECT_TRUE(app->shutdown());
        EXPECT_TRUE(helper->take_names().ends_with(ipc::command_name(command)));
    }
}

TEST_F(HelperAvailability, OnlyAnErrorAboutTheLogFileRebuildsTheLogsFolder) {
    const std::wstring dump = get_logs_folder() + L"\\crash.dmp";
    write_text(dump, "evidence");
    for (const HelperStatus status : {HelperStatus::busy, HelperStatus::unauthorized, HelperStatus::bad_request}) {
        helper->answer_once(HelperCommand::set_log_path, {status});
        EXPECT_FALSE(app->initialize());
        EXPECT_EQ(helper->take_names(), "VERSION GET_OWNER SET_LOG_PATH");
        EXPECT_TRUE(path_exists(dump));
    }
    EXPECT_LOGGED("helper.log: status UNAUTHORIZED (3)");

    helper->answer_once(HelperCommand::set_log_path, {HelperStatus::error});
    EXPECT_TRUE(app->initialize());
    Logger::instance()->disable_file_logging();  // the rebuild has turned it on
    EXPECT_LOGGED("helper.log with status ERROR (255); recreating the log directory");
    EXPECT_FALSE(path_exists(dump));
}

TEST_F(HelperAvailability, AnotherUsersHelperIsLeftAloneUntilItIsFree) {
    helper->answer(HelperCommand::get_owner, ok(kOtherUser));
    EXPECT_FALSE(app->initialize() || app->initialize());
    EXPECT_EQ(app->availability_failure(), Failure::in_use_by_other_user);
    EXPECT_EQ(helper->take_names(), "VERSION GET_OWNER VERSION GET_OWNER");
    EXPECT_EQ(error_boxes().size(), 1u);

    helper->answer(HelperCommand::get_owner, ok(ipc::OwnerInfo{1, 1, /*same_logon_session=*/1}));
    EXPECT_TRUE(app->initialize());
    EXPECT_LOGGED("VPN helper is no longer in use by another user");
    EXPECT_EQ(state_changes.count(), 1);
}

TEST_F(HelperAvailability, OnlyTheExactVersionIsUpToDate) {
    using enum HelperVersionCheck;
    const std::tuple<Answer, HelperVersionCheck, std::string> cases[] = {
        {ok(ipc::VersionReply{0, 1, 0, 2, 77}), up_to_date, "Using up-to-date helper version: 0.1.0"},
        {kOtherVersion, differs, "Installed helper version: 0.1.1 required version: 0.1.0"},
        {ok(ipc::VersionReply{1, 0, 0, 3}), differs, "Installed helper speaks IPC protocol 3, required 2"},
        {ok_text("7 bytes"), differs,
         "Installed helper answered CMD_VERSION with status 0 and 7 bytes; required version 0.1.0"},
    };
    const auto connection = HelperConnection::connect({});
    uint64_t version = 0;
    for (const auto& [answer, verdict, line] : cases) {
        Logger::instance()->clear_lines();
        helper->answer(HelperCommand::version, answer);
        EXPECT_EQ(check_helper_version(connection, version), verdict);
        EXPECT_EQ(log_text(), line + "\n");
    }
    EXPECT_EQ(check_helper_version(nullptr, version), not_installed);
    EXPECT_LOGGED("Cannot query helper version: no connection; service LumrelHelper is not installed");
}

TEST_F(HelperAvailability, AHelperOfAnOlderProtocolIsReinstalled) {
    helper->answer_once(HelperCommand::version, kSilence);
    auto initialized = std::async(std::launch::async, [&] { return app->initialize(); });
    helper->take(HelperCommand::version);
    helper->send_bytes(ipc::Bytes{0x01, 0x01, 0x00});

    EXPECT_TRUE(initialized.get());
    EXPECT_LOGGED("Installed helper does not speak IPC protocol 2; required version 0.1.0\n");
    ASSERT_EQ(shell.starts.size(), 1u);
    EXPECT_EQ(shell.starts[0].verb + L' ' + shell.starts[0].file + L' ' + shell.starts[0].parameters,
              L"runas " + common::sibling_path(L"lumrelhelper.exe") + L" reinstall");

    // The loss of the first connection must not be taken for that of the second.
    helper->send_event(HelperEvent::service_stopping);
    EXPECT_LOGGED("VPN helper service is stopping");
    EXPECT_FALSE(log_contains("Lost the connection"));
}

TEST_F(HelperAvailability, AReinstallationThatFailsOrDoesNotHelpIsGivenUp) {
    helper->answer(HelperCommand::version, kOtherVersion);
    EXPECT_FALSE(app->initialize());
    EXPECT_LOGGED("The reinstalled helper does not answer with the expected version");
    EXPECT_EQ(std::exchange(shell.starts, {}).size(), 1u);

    shell.exit_code = 0xC0000005;
    EXPECT_FALSE(app->initialize());
    EXPECT_EQ(app->availability_failure(), Failure::installation_failed);
    EXPECT_EQ(shell.starts.size(), 2u);
    EXPECT_LOGGED(
        "helper app not updated: Helper app installation error: "
        "lumrelhelper.exe reinstall exited with code 3221225477");
}

TEST_F(HelperAvailability, ARefusedPromptIsNotRaisedAgainBeforeTheNextConnection) {
    helper->answer(HelperCommand::version, kOtherVersion);
    shell.error = ERROR_CANCELLED;
    app->request_probe();
    ASSERT_TRUE(eventually([&] { return state_changes.count() == 1; }));
    EXPECT_LOGGED(
        "Helper app not installed: Operation canceled\n"
        "Helper installation was canceled; not retrying until the next connection attempt\n");
    EXPECT_FALSE(app->is_checking_availability());

    app->request_probe();
    EXPECT_FALSE(app->initialize());
    EXPECT_EQ(app->availability_failure(), Failure::installation_cancelled);
    EXPECT_EQ(shell.starts.size(), 1u);

    shell.error = ERROR_SUCCESS;
    shell.effect = [&] { helper->answer(HelperCommand::version, ok(ipc::kHelperVersion)); };
    app->reset_availability();
    EXPECT_TRUE(app->initialize());
    EXPECT_EQ(times_logged("Checking VPN helper availability"), 1u);
}

}  // namespace
}  // namespace test
