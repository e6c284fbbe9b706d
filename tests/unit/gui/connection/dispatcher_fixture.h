// The dispatcher and its controllers at work, with a scripted helper at the other end of the pipe.
#pragma once

#include <mutex>

#include "common/text.h"
#include "common/utf.h"
#include "gui/connection/config_folder.h"
#include "gui/connection/connection_controller.h"
#include "gui/connection/connection_dispatcher.h"
#include "gui/connection/connection_host.h"
#include "gui/connection/network_monitor.h"
#include "gui/helperclient/helper_app.h"
#include "gui/runtime/product.h"
#include "gui/settings/lifecycle.h"
#include "gui/settings/model/server.h"
#include "gui/settings/program_settings.h"
#include "tests/unit/gui/connection/properties.h"
#include "tests/unit/gui/helperclient/scripted_helper.h"
#include "tests/unit/support/runtime_fixture.h"
#include "tests/unit/support/temporary_folders.h"

namespace test {

using namespace std::chrono_literals;
using ipc::HelperCommand;
using State = ConnectionState;

inline const Answer kError{.status = ipc::HelperStatus::error};

template <typename Field>
Answer ok_field(std::string_view text) {
    Field field;
    text.copy(field.bytes.data(), text.size());
    return ok(field);
}

class DispatcherTest : public RuntimeTest, private ConnectionHost {
protected:
    DispatcherTest() {
        register_setting_defaults();
        HelperApp::set_instance(app_.get());
        set_connection_host(this);
        server->set_id("s");
        server->set_reachability_check(false);

        helper->answer(HelperCommand::add_config, ok_field<ipc::ConfigName>("s.c"));
        helper->answer(HelperCommand::get_log_file, ok_field<ipc::Path>(common::to_utf8(engine_log)));
        helper->answer(HelperCommand::get_remotes, ok(ipc::RemotesReply{}));
        helper->answer(HelperCommand::get_log, ok_text("the helper's reason\n"));
        helper->answer(HelperCommand::get_transferred, ok(ipc::TransferredReply{300, 20}));
        helper->answer(HelperCommand::fetch_listening_address, ok_text(R"({"socks": [{"host": "::1", "port": 9}]})"));
        EXPECT_TRUE(app_->initialize());
        EXPECT_FALSE(app_->is_haltmere_active());
        commands();
    }

    ~DispatcherTest() override {
        application_quitting = true;
        dispatcher.reset();
        helper.reset();
        HelperApp::set_instance(nullptr);
        const std::weak_ptr<HelperApp> app = std::exchange(app_, nullptr);
        EXPECT_TRUE(eventually([&] { return app.expired(); }));
        set_connection_host(nullptr);
        application_quitting = session_ending = false;
        settings_release_all();
    }

    std::shared_ptr<Connection> make_connection(ConnectionType type) const {
        auto made = std::make_shared<Connection>(server);
        made->set_id("c");
        made->set_type(type);
        made->set_auth_username("user");
        made->add_property(type == ConnectionType::Xray ? blob("{}") : line("auth-user-pass"));
        made->add_secret(std::make_shared<Secret>(L"ca.crt", 3));
        return made;
    }

    void connect(ConnectionType type) {
        connection = make_connection(type);
        ASSERT_TRUE(dispatcher->dispatch(connection));
        ASSERT_TRUE(reaches(State::Connected)) << log_text();
    }

    [[nodiscard]] bool reaches(State state) const {
        return eventually([&] { return connection->state() == state; });
    }

    // Lets the timers run fast meanwhile.
    [[nodiscard]] static bool in_time(const std::function<bool()>& condition) {
        return eventually([&] {
            skip_time(100ms);
            return condition();
        });
    }

    // Whether the states announced since the last call come to be these.
    testing::AssertionResult announced(std::string_view expected) {
        const bool complete = in_time([&] {
            const std::lock_guard lock(mutex_);
            return states_.size() >= common::words(expected).size();
        });
        const std::lock_guard lock(mutex_);
        const std::string states = common::join(std::exchange(states_, {}), " ");
        return testing::AssertionResult(complete && states == expected) << states;
    }

    // Those since the last call, without the ones whose number depends on timing.
    std::string commands() {
        const std::string all = helper->take_names();
        auto names = common::words(all);
        std::erase_if(names, [](std::string_view name) { return name == "GET_TRANSFERRED" || name == "CANCEL_START"; });
        return common::join(names, " ");
    }

    std::vector<ConnectionAlert> alerts() {
        const std::lock_guard lock(mutex_);
        return alerts_;
    }

private:
    void show_alert(ConnectionAlert alert) override {
        const std::lock_guard lock(mutex_);
        alerts_.push_back(std::move(alert));
    }
    std::shared_ptr<Connection> find_connection(const std::wstring& id) override {
        return id == L"s.c" ? replacement : nullptr;
    }
    void send_crash_dumps(FILETIME /*newer_than*/) override { ++dump_uploads; }

    void note_state(const Notification& notification) {
        const State state = static_cast<Connection*>(notification.object)->state();
        const std::lock_guard lock(mutex_);
        states_.push_back(std::to_string(static_cast<int>(state)));
    }

    TemporaryDataFolders folders_;
    std::mutex mutex_;
    std::vector<std::string> states_;
    std::vector<ConnectionAlert> alerts_;
    Observation observation_{kConnectionStateChanged, [this](Notification each) { note_state(each); }};
    std::shared_ptr<HelperApp> app_ = HelperApp::create({});

protected:
    const std::wstring engine_log = config_folder_path("engine.log");
    std::atomic<int> dump_uploads = 0;
    std::shared_ptr<Server> server = std::make_shared<Server>(std::weak_ptr<ServerOwner>());
    std::shared_ptr<Connection> connection;
    std::shared_ptr<Connection> replacement;
    std::optional<ScriptedHelper> helper{std::in_place};
    NetworkMonitor monitor;
    std::optional<ConnectionDispatcher> dispatcher{std::in_place};
};

}  // namespace test
