// A server's stored form.
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "gui/runtime/logger.h"
#include "gui/runtime/text.h"
#include "gui/settings/json_members.h"
#include "gui/settings/model/server.h"

using nlohmann::json;

namespace {

ServerStatus status_from_number(int64_t number) {
    const bool known = number >= 0 && number <= static_cast<int64_t>(ServerStatus::Unknown);
    return known ? static_cast<ServerStatus>(number) : ServerStatus::Unknown;
}

}  // namespace

std::shared_ptr<Server> Server::from_stored_json(const json& stored, std::weak_ptr<ServerOwner> owner) {
    if (!stored.is_object())
        throw std::invalid_argument("Cannot initialize server without a JSON configuration object");
    const auto member = [&](auto convert, std::string_view key, const char* error) {
        return required(convert(json_value_at(stored, key)), error);
    };

    auto server = std::make_shared<Server>(std::move(owner));
    Attributes& attributes = server->attributes_;
    attributes.name = member(json_as_string, "name", "Cannot initialize server without a name");
    server->id_ = member(json_as_string, "id", "Cannot initialize server without a string");
    attributes.status_description =
        member(json_as_string, "statusDescription", "Cannot initialize server without a status description");
    attributes.group_name = member(json_as_string, "groupName", "Cannot initialize server without a group name");
    server->last_used_ = member(json_as_int64, "lastUsed", "Cannot initialize server without a last used date");
    server->last_connection_id_ =
        member(json_as_string, "lastConnectionID", "Cannot initialize server without a last used ID");
    attributes.preferred = member(json_as_bool, "preferred", "Cannot initialize server without a preferred property");
    attributes.status =
        status_from_number(member(json_as_int64, "status", "Cannot initialize server without a status"));
    attributes.timestamp = member(json_as_int64, "timestamp", "Cannot initialize server without a timestamp");
    attributes.update_interval = member(json_as_int64, "update", "Cannot initialize server without an update interval");
    attributes.reachability_check = json_as_bool(json_value_at(stored, "reachabilityCheck")).value_or(true);
    return server;
}

void Server::load_connections(const json& stored) {
    for (const json& connection : json_elements_at(stored, "connections")) {
        try {
            add_connection(Connection::from_stored_json(connection, shared_from_this()));
        } catch (const std::exception& error) {
            Logger::print(L"could not instantiate stored connection object for server ID %s: %s",
                          utf8_to_wstring(id()).c_str(), utf8_to_wstring(error.what()).c_str());
        }
    }
}

json Server::to_json() const {
    const std::lock_guard lock(attribute_mutex_);
    json stored = {
        {"name", attributes_.name},
        {"id", id_},
        {"status", static_cast<int32_t>(attributes_.status)},
        {"statusDescription", attributes_.status_description},
        {"timestamp", attributes_.timestamp},
        {"update", attributes_.update_interval},
        {"groupName", attributes_.group_name},
        {"lastConnectionID", last_connection_id_},
        {"lastUsed", last_used_},
        {"preferred", attributes_.preferred},
        {"reachabilityCheck", attributes_.reachability_check},
    };
    json& stored_connections = stored["connections"] = json::array();
    for (const auto& connection : connections()) stored_connections.push_back(connection->to_json());
    return stored;
}
