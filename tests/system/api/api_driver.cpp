// Stands in for the GUI around the API client. Reads one JSON command per line and answers each with a JSON line.
#include <iostream>
#include <nlohmann/json.hpp>
#include <thread>

#include "common/utf.h"
#include "gui/api/account/api_base_urls.h"
#include "gui/api/account/api_server.h"
#include "gui/api/crash_log_sender.h"
#include "gui/api/http/http_request.h"
#include "gui/api/network_environment.h"
#include "gui/api/protocol/lumrel_protocol.h"
#include "gui/runtime/dispatch_hooks.h"
#include "gui/runtime/logger.h"
#include "gui/runtime/notification_center.h"
#include "gui/runtime/notification_names.h"
#include "gui/runtime/product.h"
#include "gui/settings/lifecycle.h"
#include "gui/settings/program_settings.h"
#include "gui/settings/providers.h"

namespace {

using common::to_utf8;
using common::to_wide;
using nlohmann::json;
using Account = std::shared_ptr<APIServer>;

// Plays everything above the API client, and records what that is told.
class Surroundings final : public APIServerDelegate,
                           public NetworkEnvironment,
                           public ConnectionCollector,
                           public HTTPRequestDelegate {
public:
    void record(const char* name, json details = json::object()) {
        details["event"] = name;
        const std::lock_guard lock(mutex);
        events.push_back(std::move(details));
    }

    bool appdelegate_login_failed(const Account&, const ErrorPtr& error) override {
        record(error ? "login_failed" : "logged_in", describe(error));
        return error && error->code == kErrorForbidden;
    }
    void appdelegate_account_suspended(const Account&, const ErrorPtr& error, bool changed) override {
        record("suspended", {{"text", error->text}, {"changed", changed}});
    }
    void appdelegate_captive_portal(const Account&, const ErrorPtr& error) override {
        record(error ? "update_failed" : "updated", describe(error));
    }
    void show_account_error_box(const wchar_t*, const wchar_t* text) override {
        record("box", {{"text", to_utf8(text)}});
    }
    Account find_duplicate_account(const Account& asking, const std::wstring& username,
                                   const std::string& identification) override {
        const std::lock_guard lock(mutex);
        for (const Account& other : accounts) {
            if (!other || other == asking) continue;
            if (other->username() == username && other->identification() == identification) return other;
        }
        return nullptr;
    }
    void forget_account(const Account&) override { record("forget"); }
    bool is_device_limit_alert_showing() override { return false; }

    bool is_internet_available() override { return online; }
    void note_server_date(const std::string& date, const std::string& host, int64_t wall_ms, uint64_t) override {
        record("date", {{"date", date}, {"host", host}, {"wall_ms", wall_ms}});
    }
    void note_certificate_clock_failure(const std::string& host) override { record("clock", {{"host", host}}); }

    bool is_dispatched(const std::shared_ptr<Connection>& connection) const override { return connection->is_active(); }
    void collect(const std::shared_ptr<Connection>&, bool) override { record("collect"); }

    void request_did_succeed(const std::shared_ptr<HTTPRequest>&, Bytes body, const URLRequest&,
                             const HTTPResponse& response, const UserInfo&) override {
        record("fetched",
               {{"status", response.status}, {"body", common::as_text(body)}, {"headers", response.headers}});
    }
    void request_did_fail(const std::shared_ptr<HTTPRequest>&, const ErrorPtr& error, const URLRequest&,
                          const UserInfo&) override {
        record("fetched", describe(error));
    }

    std::mutex mutex;
    json events = json::array();
    std::vector<Account> accounts;
    std::atomic<bool> online = true;

private:
    static json describe(const ErrorPtr& error) {
        return error ? json{{"code", error->code}, {"text", error->text}} : json::object();
    }
};

struct Driver {
    std::shared_ptr<Surroundings> app = std::make_shared<Surroundings>();
    std::shared_ptr<CrashLogSender> crash_log_sender = std::make_shared<CrashLogSender>();
    std::shared_ptr<dispatch_group> fetches = make_dispatch_group();
    std::shared_ptr<LumrelProtocol> side_protocol;
    std::shared_ptr<Connection> running_connection;

    json run(const std::string& word, const json& command);
    json run_on_account(const std::string& word, const json& command, Account& account);
    void add_account(const json& entry);
    void fetch(const json& command);
};

std::vector<UpstreamProxy> upstream_proxies;

json seconds_until(std::optional<TimeValue> time) {
    return time ? json((*time - current_time_value()) / double{kTimeValuesPerSecond}) : json();
}

json status_of(APIServer& account) {
    json status = {
        {"state", to_utf8(apiserver_state_name(account.state()))},
        {"url", account.url()},
        {"name", to_utf8(account.display_name())},
        {"refresh_token", account.refresh_token()},
        {"update_error", to_utf8(account.last_update_error())},
        {"suspension", account.suspension()},
        {"retry_in", seconds_until(account.next_retry_time())},
        {"expiry", account.account_expiry()},
        {"thresholds", account.reachability_thresholds()},
        {"registration_url", account.registration_url()},
        {"user_update_pending", account.user_update_pending()},
        {"servers", json::array()},
    };
    for (const auto& server : account.servers()) status["servers"].push_back(server->id());
    return status;
}

// Takes the members of a stored provider entry, and "password".
void Driver::add_account(const json& entry) {
    const auto account = std::make_shared<APIServer>(Logger::instance());
    account->set_url(entry.value("URL", current_api_base_url()));
    account->set_username(to_wide(entry.value("username", "")));
    account->set_password(to_wide(entry.value("password", "")));
    account->set_refresh_token(entry.value("refreshToken", ""));
    account->set_identification(entry.value("identification", ""));
    account->set_branded(entry.value("branded", false));
    {
        const std::lock_guard lock(app->mutex);
        app->accounts.push_back(account);
    }
    account->set_active(entry.value("active", true));
}

void Driver::fetch(const json& command) {
    URLRequest description(URL(command.value("url", "")));
    description.set_method(command.value("method", "GET"));
    const std::string body = command.value("body", "");
    description.set_body({body.begin(), body.end()});
    const auto request = HTTPRequest::create(description, command.value("pins", HostPins()), app, {},
                                             get_main_queue_shared(), false, command.value("follow", false));
    request->set_retry_without_pins(true);
    request->set_verbose();
    if (command.contains("proxy")) request->set_proxy(command["proxy"]);
    request->start(fetches);
}

json Driver::run(const std::string& word, const json& command) {
    if (word == "events") {
        const std::lock_guard lock(app->mutex);
        return app->events;
    } else if (word == "providers") {
        return settings_get_providers();
    } else if (word == "add_account") {
        add_account(command);
    } else if (word == "skip") {
        advance_timers(std::chrono::seconds(command.value("seconds", 0)));
        expire_due_timers();
    } else if (word == "set_online") {
        app->online = command["online"];
    } else if (word == "set_proxy") {
        upstream_proxies = {{.type = command["type"], .address = command["address"]}};
    } else if (word == "set_switch") {
        settings_set_bool(command.value("key", ""), command["on"]);
    } else if (word == "fetch") {
        fetch(command);
    } else if (word == "cancel_fetches") {
        HTTPRequest::cancel_requests_of_delegate(app.get());
        fetches->wait();
    } else if (word == "send_dumps") {
        crash_log_sender->send_dumps(std::bit_cast<FILETIME>(command.value("newer_than", uint64_t{0})));
    } else if (word == "release_crash_log_sender") {
        crash_log_sender.reset();
    } else {
        return run_on_account(word, command, app->accounts.at(command.value("account", 0)));
    }
    return {};
}

json Driver::run_on_account(const std::string& word, const json& command, Account& account) {
    if (word == "status") return status_of(*account);
    if (word == "stored") return settings_read_provider_configuration(*account);
    if (word == "update") {
        account->update_configuration();
    } else if (word == "activate") {
        account->activate_or_login();
    } else if (word == "logout") {
        account->logout_with_completion([this] { app->record("logged_out"); });
    } else if (word == "request_registration_url") {
        account->request_registration_url();
    } else if (word == "show_alerts") {
        json titles = json::array();
        for (const auto& alert : account->alerts_to_display()) {
            alert->set_displayed(current_time_value());
            account->note_alert_displayed(alert->id());
            titles.push_back(alert->title());
        }
        return titles;
    } else if (word == "send_info") {
        side_protocol = std::make_shared<LumrelProtocol>(account, HostPins(), ApiLog(Logger::instance()));
        side_protocol->send_info(command["ids"]);
    } else if (word == "connect") {
        running_connection = account->selected_server()->connections().front();
        running_connection->set_state(ConnectionState::Connected, false);
    } else if (word == "disconnect") {
        running_connection->set_state(ConnectionState::NotConnected, false);
    } else if (word == "release") {
        std::unique_lock lock(app->mutex);
        const Account released = std::move(account);
        lock.unlock();
    } else if (word == "quit") {
        application_quitting = true;
        account->cancel_requests();
        account->stop();
        HTTPRequest::terminate_all_requests();
    } else {
        throw std::invalid_argument(word);
    }
    return {};
}

void start_runtime() {
    set_dispatch_main_thread_callback([](dispatch_job* job) { (*job)(); });
    set_dispatch_thread_callbacks(
        [](WorkerEntry entry, void* argument) -> void* { return new std::thread(entry, argument); },
        [](void* thread) { std::unique_ptr<std::thread>(static_cast<std::thread*>(thread))->join(); });
    Logger::set_instance(new Logger);
    set_api_log_settings_reader([] {
        return APILogSettings{true, true, settings_get_log_raw_protocol_transmission()};
    });
    register_setting_defaults();
    api_base_urls_init();
}

}  // namespace

int wmain() {
    start_runtime();
    Driver& driver = *new Driver;
    set_api_server_delegate(driver.app.get());
    set_network_environment(driver.app.get());
    set_connection_collector(driver.app.get());
    set_upstream_proxy_provider([] { return upstream_proxies; });
    add_observer(
        &driver, [&](Notification) { driver.app->record("registration_url"); }, kGotRegistrationURL);

    for (std::string line; std::getline(std::cin, line);) {
        const json command = json::parse(line);
        std::cout << driver.run(command["do"], command).dump(-1, ' ', true, json::error_handler_t::replace)
                  << std::endl;
    }
    return 0;
}
