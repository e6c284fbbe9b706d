// Connection control without windows. Each input line is a JSON array of a command and its arguments; each output
// line is a JSON object: the command's reply, or a notification.
#include <cstdio>
#include <iostream>
#include <nlohmann/json.hpp>
#include <random>
#include <thread>

#include "common/utf.h"
#include "gui/api/data/built_in_data.h"
#include "gui/connection/connection_controller.h"
#include "gui/connection/connection_dispatcher.h"
#include "gui/connection/network_monitor.h"
#include "gui/helperclient/helper_app.h"
#include "gui/helperclient/proxy_config_command.h"
#include "gui/runtime/logger.h"
#include "gui/settings/bypass_rules.h"
#include "gui/settings/lifecycle.h"
#include "gui/settings/model/server.h"
#include "gui/settings/values.h"
#include "tests/unit/support/runtime_fixture.h"

using nlohmann::json;

namespace {

void emit(const json& message) {
    static std::mutex mutex;
    const std::lock_guard lock(mutex);
    std::puts(message.dump().c_str());
    std::fflush(stdout);
}

void emit_notifications() {
    add_observer(
        nullptr,
        [](Notification each) {
            emit({{"event", each.name}, {"state", static_cast<Connection*>(each.object)->state()}});
        },
        kConnectionStateChanged);
    for (const char* name :
         {kConnectionKillswitchActiveAfterFailure, kConnectionKillswitchActiveAfterSuspension, kVPNReachabilityFailed,
          kNetworkUnexpectedProxyChange, kNetworkConfigurationLinkDidChange, kNetworkConfigurationProxiesDidChange}) {
        add_observer(
            nullptr,
            [](Notification each) {
                emit({{"event", each.name}});
            },
            name);
    }
}

size_t add_built_in_template(Connection& connection) {
    const json templates = json::parse(kBuiltInTemplates);
    for (const json& entry : templates.at("forchina")) {
        const auto property = std::make_shared<Property>();
        property->set_key(entry.at("key").get<std::string>());
        property->set_default_value(entry.at("value").get<std::string>());
        connection.add_property(property);
    }
    return connection.properties().size();
}

class Driver {
public:
    Driver() {
        register_setting_defaults();
        HelperApp::set_instance(helper_.get());
        server_->set_id("berlin");
    }

    json obey(const json& words) {
        const std::string command = words.at(0);
        if (command == "status") return status();
        if (command == "dispatch") return dispatcher_.dispatch(connections_.at(words.at(1)));
        if (command == "add_template") return add_built_in_template(*connections_.at(words.at(1)));
        if (command == "initialize") return helper_->initialize();
        if (command == "stop_kill_switch") return helper_->stop_haltmere();
        if (command == "add") connections_[words.at(1).at("id")] = Connection::from_stored_json(words.at(1), server_);
        if (command == "set") settings_set_bool(words.at(1).get<std::string>(), words.at(2));
        if (command == "bypass") settings_set_bypass_rules({bypass_rule_from_json(words.at(1)).value()});
        if (command == "collect_all") dispatcher_.collect_all(/*wait=*/true);
        if (command == "sleep") dispatcher_.host_will_sleep();
        if (command == "wake") dispatcher_.host_woke_up();
        if (command == "fidget") fidget(words.at(1), words.at(2));
        return nullptr;
    }

private:
    json status() const {
        json status = {{"idle", dispatcher_.all_idle()},
                       {"uplink", {monitor_.primary_interface_name(), monitor_.primary_ipv4_address()}},
                       {"gateways", {monitor_.gateway_ipv4(), monitor_.gateway_ipv6()}},
                       {"boxes", json::array()}};
        for (const test::ErrorBox& box : test::error_boxes()) status["boxes"].push_back(box.text);
        const auto connection = dispatcher_.current_connection();
        const auto controller = connection ? connection->controller<ConnectionController>() : nullptr;
        if (!controller) return status;

        status["received"] = connection->bytes_received();
        status["public"] = {common::to_utf8(connection->public_ipv4_address()),
                            common::to_utf8(connection->public_ipv6_address())};
        status["duration"] = controller->connected_duration_ms();
        status["listeners"] = json::array();
        for (const ListeningAddress& each : controller->listening_addresses()) status["listeners"].push_back(each.host);
        return status;
    }

    // Three impatient users at once.
    void fidget(int actions_each, unsigned longest_pause_ms) {
        std::vector<std::jthread> users;
        for (const unsigned seed : {1, 2, 3}) {
            users.emplace_back([=, this] {
                std::mt19937 random(seed);
                for (int action = 0; action < actions_each; ++action) {
                    act_at_random(random);
                    std::this_thread::sleep_for(std::chrono::milliseconds(random() % longest_pause_ms));
                }
            });
        }
    }

    void act_at_random(std::mt19937& random) {
        const auto chosen = std::next(connections_.begin(), static_cast<int>(random() % connections_.size()))->second;
        switch (random() % 6) {
            case 0: return dispatcher_.collect(chosen, /*wait=*/false);
            case 1: dispatcher_.redispatch(); return;
            case 2: status(); return;
            case 3: dispatcher_.collect(dispatcher_.current_connection(), /*wait=*/false); [[fallthrough]];
            default: dispatcher_.dispatch(chosen);
        }
    }

    NetworkMonitor monitor_;
    ConnectionDispatcher dispatcher_;
    const std::shared_ptr<HelperApp> helper_ = HelperApp::create({});
    const std::shared_ptr<Server> server_ = std::make_shared<Server>(std::weak_ptr<ServerOwner>());
    std::map<std::string, std::shared_ptr<Connection>> connections_;
};

}  // namespace

int wmain(int count, wchar_t** arguments) {
    if (count > 1) return run_proxy_config_command(count - 1, arguments + 1);  // the service runs its client so

    test::start_runtime();
    Logger::instance()->enable_file_logging();
    emit_notifications();
    Driver driver;
    for (std::string line; std::getline(std::cin, line);) emit({{"reply", driver.obey(json::parse(line))}});
    std::_Exit(0);
}
