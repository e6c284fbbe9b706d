#include "gui/api/account/account_configuration.h"

#include <nlohmann/json.hpp>

#include "common/json_reading.h"
#include "common/text.h"
#include "common/utf.h"
#include "gui/api/protocol/json_split.h"
#include "gui/runtime/logger.h"
#include "gui/runtime/product.h"
#include "gui/settings/json_members.h"
#include "gui/settings/store/json_buffer.h"

using nlohmann::json;

void AccountConfiguration::load(const json& stored, const std::weak_ptr<ServerOwner>& owner) {
    load_lists(stored);
    for (const json& server : json_elements_at(stored, "servers")) load_server(server, owner);
    load_choices(stored);
}

bool AccountConfiguration::load_text(std::string_view text, const std::weak_ptr<ServerOwner>& owner) {
    const common::JsonSyntax syntax = json_buffer_syntax();
    const SplitJson parts = split_off_array(text, "servers");
    const json frame = common::parse_json(parts.frame, syntax);
    bool whole = frame.is_object();
    if (whole) load_lists(frame);
    for (auto element = parts.elements.begin(); whole && element != parts.elements.end(); ++element) {
        const json server = common::parse_json(*element, syntax);
        whole = !server.is_discarded();
        if (whole) load_server(server, owner);
    }
    if (!whole) {
        servers.clear();
        load(json::object(), owner);
        return false;
    }
    for (const json& server : json_elements_at(frame, "servers")) load_server(server, owner);  // spelled otherwise
    load_choices(frame);
    return true;
}

void AccountConfiguration::load_lists(const json& stored) {
    const auto seconds = json_as_number(json_value_at(stored, "lastSuccessfulUpdate"));
    last_successful_update = seconds ? time_from_stored_seconds(*seconds).value_or(kNever) : kNever;
    global_lists.load(stored);
}

void AccountConfiguration::load_choices(const json& stored) {
    if (auto id = json_as_string(json_value_at(stored, "selectedServerID"))) selection.set_selected_server_id(*id);
    if (selection.selected_server_id().empty()) selection.adopt_last_used_server();

    load_alerts(stored);
    share_address = common::to_wide(json_string_at(stored, "shareAddress"));
}

void AccountConfiguration::load_server(const json& stored, const std::weak_ptr<ServerOwner>& owner) {
    try {
        const auto server = Server::from_stored_json(stored, owner);
        server->load_connections(stored);
        if (server->connections().empty()) return;
        server->set_status(ServerStatus::Unknown);
        servers.add_or_replace(server);
    } catch (const std::exception& failure) {
        Logger::print(L"Could not instantiate stored server object: %s", common::to_wide(failure.what()).c_str());
    }
}

void AccountConfiguration::load_alerts(const json& stored) {
    inbox.alerts.clear();  // an account without servers loads again at each activation
    for (const json& element : json_elements_at(stored, "alerts")) {
        if (auto alert = MessageAlert::from_stored_json(element)) {
            inbox.alerts.push_back(std::move(alert));
        } else {
            Logger::print(L"Skipping malformed stored alert");
        }
    }
    if (const auto id = json_as_int(json_value_at(stored, "lastDisplayedAlertID"))) inbox.last_displayed_id = *id;
}

json AccountConfiguration::to_json() const {
    const TimeValue whole_seconds = last_successful_update / kTimeValuesPerSecond;
    json stored = {
        {"servers", json::array()},
        {"selectedServerID", selection.selected_server_id()},
        {"lastSuccessfulUpdate", static_cast<double>(whole_seconds)},
        {"shareAddress", common::to_utf8(share_address)},
        {"alerts", json::array()},
        {"lastDisplayedAlertID", inbox.last_displayed_id},
    };
    for (const auto& server : servers.snapshot()) stored["servers"].push_back(server->to_json());
    for (const auto& alert : inbox.alerts) stored["alerts"].push_back(alert->to_json());
    global_lists.store(stored);
    return stored;
}

void AccountConfiguration::update_held_servers(InfoReply& reply) {
    global_lists.replace(std::move(reply.global_properties), std::move(reply.global_secrets));
    for (const auto& server : reply.servers) {
        if (application_quitting) return;
        if (servers.find(server->id())) servers.add_or_replace(server);
    }
}

bool AccountConfiguration::adopt_server_list(const InfoReply& reply) {
    const bool lists_servers = !reply.servers.empty();
    if (lists_servers) {
        drop_missing_servers(reply.servers);
        add_new_servers(reply.servers);
    }
    const bool selection_changed = selection.keep_or_drop_selected_server(!reply.error);
    return lists_servers || selection_changed;
}

void AccountConfiguration::drop_missing_servers(const Servers& received) {
    std::vector<std::string> ids;
    ids.reserve(received.size());
    for (const auto& server : received) ids.push_back(server->id());
    const std::vector<std::string> dropped = servers.drop_missing(ids);
    if (!dropped.empty()) log_.progress("Dropped servers: %s", common::join(dropped, ", ").c_str());
}

void AccountConfiguration::add_new_servers(const Servers& received) {
    // Picked out first, so that the last of two entries with one id wins here as it does for a held server.
    Servers fresh = received;
    std::erase_if(fresh, [this](const auto& server) { return servers.find(server->id()) != nullptr; });

    std::vector<std::string> added;
    for (const auto& server : fresh) {
        if (application_quitting) break;
        if (servers.add_or_replace(server)) added.push_back(server->id());
    }
    if (!added.empty()) log_.progress("Added servers: %s", common::join(added, ", ").c_str());
}
