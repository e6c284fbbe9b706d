#include <nlohmann/json.hpp>
#include <set>

#include "common/utf.h"
#include "gui/api/protocol/info_context.h"
#include "gui/api/protocol/reply_reading.h"
#include "gui/settings/json_members.h"

namespace {

using nlohmann::json;

constexpr int kMaxGroupLength = 20;
constexpr size_t kMaxStatusDescription = 150;
constexpr size_t kMaxLanguageLength = 30;
constexpr int kShortestUpdateInterval = 1800;
constexpr int kDefaultUpdateInterval = 0;

std::string parse_id(const json& object) {
    std::string id = json_string_at(object, "id");
    if (id.empty()) reject(3, "Server ID is invalid");
    if (id.size() > kMaxIdLength) reject(3, "Server id '" + id + "'[" + std::to_string(id.size()) + "]");
    return id;
}

void parse_names(const json& object, Server& server, const ApiLog& log) {
    std::wstring name = common::to_wide(json_string_at(object, "name"));
    if (name.empty()) reject(4, "Expected non-empty server name");
    if (shorten(name, kMaxNameLength)) {
        log.failure("Server name must not exceed %d characters [server id %s])", kMaxNameLength, server.id().c_str());
    }
    server.set_name(name);

    std::wstring group = common::to_wide(json_string_at(object, "group"));
    if (shorten(group, kMaxGroupLength)) {
        log.failure("Server group name must not exceed %d characters [server id %s]", kMaxGroupLength,
                    server.id().c_str());
    }
    server.set_group_name(group);
}

ServerStatus parse_state(const std::string& state) {
    if (state.empty()) reject(6, "Expected status value");
    if (state == "online") return ServerStatus::Online;
    if (state == "problematic") return ServerStatus::Problematic;
    if (state == "offline") return ServerStatus::Offline;
    reject(6, "Expected status state value of 'online', 'offline', or 'problematic'. I got '" + state + "'");
}

void parse_status(const json& object, Server& server) {
    const json* status = json_value_at(object, "status");
    if (!status || !status->is_object()) reject(6, "Expected status dictionary");
    server.set_status(parse_state(json_string_at(*status, "state")));

    std::wstring description = common::to_wide(json_string_at(*status, "description"));
    shorten(description, kMaxStatusDescription);
    server.set_status_description(description);

    server.set_preferred(json_string_at(object, "preferred") == "yes" && server.status() != ServerStatus::Offline);
    server.set_reachability_check(json_string_at(object, "reachability_check") != "no");
}

std::optional<long long> update_number(const json& object) {
    if (!object.contains("update")) reject(9, "Expected update number");
    if (const auto integer = integer_at(object, "update")) return *integer;
    const LeadingNumber number = leading_number(json_string_at(object, "update"));
    return number.is_whole_text ? std::optional(number.value) : std::nullopt;
}

int64_t parse_update_interval(const json& object, const char* id, const ApiLog& log) {
    const std::optional<long long> seconds = update_number(object);
    if (!seconds) {
        log.failure("Server update interval is not a number; using the default interval [server id %s]", id);
        return kDefaultUpdateInterval;
    }
    if (*seconds < 0) {
        log.failure("Server update interval %lld is negative; using the default interval [server id %s]", *seconds, id);
        return kDefaultUpdateInterval;
    }
    if (*seconds != kDefaultUpdateInterval && *seconds < kShortestUpdateInterval) {
        log.failure("Server update interval %lld is below the minimum of %d seconds; using the minimum [server id %s]",
                    *seconds, kShortestUpdateInterval, id);
        return kShortestUpdateInterval;
    }
    return *seconds;
}

void parse_times(const json& object, Server& server, const ApiLog& log) {
    const auto timestamp = integer_at(object, "timestamp");
    if (!timestamp) reject(8, "Expected timestamp number (seconds since Unix Epoch)");
    server.set_timestamp(*timestamp);
    server.set_update_interval(parse_update_interval(object, server.id().c_str(), log));
}

// Nothing shows the descriptions, so they are not kept.
void check_descriptions(const json& descriptions) {
    if (!descriptions.is_array()) reject(12, "Expected a description array");
    for (const json& entry : descriptions) {
        if (!entry.is_object()) continue;
        if (!json_as_string(json_value_at(entry, "description"))) reject(10, "Expected a description");
        if (json_string_at(entry, "lang").size() > kMaxLanguageLength) {
            reject(11, "Expected a description language string");
        }
    }
}

void parse_connections(const json* connections, const std::shared_ptr<Server>& server, const std::string& place,
                       const InfoContext& context) {
    if (!connections || !connections->is_array()) reject(15, "Expected connection configuration");
    std::set<std::string> ids;
    for (const json& element : *connections) {
        if (!element.is_object()) reject(16, "Expected connection object");

        std::shared_ptr<Connection> connection;
        if (ErrorPtr error = rejection_of([&] { connection = parse_connection(element, server, context); })) {
            error->text += place;
            context.reply.error = std::move(error);
            continue;
        }
        if (!ids.insert(connection->id()).second) {
            reject(17, "Can't add connection " + common::to_utf8(connection->display_name()) + "(id " +
                           connection->id() + "), id already exists (duplicate)");
        }
        server->add_connection(std::move(connection));
    }
}

}  // namespace

std::shared_ptr<Server> parse_server(const json& object, const InfoContext& context) {
    if (!object.is_object()) reject(3002, "expected info array to be an array of dictionaries");
    auto server = std::make_shared<Server>(context.owner);
    server->set_id(parse_id(object));

    const std::string place = " [server id " + server->id() + "]";
    read_within(place, [&] {
        parse_names(object, *server, context.log);
        parse_status(object, *server);
        parse_times(object, *server, context.log);
        if (const json* descriptions = json_value_at(object, "descriptions")) check_descriptions(*descriptions);
        parse_connections(json_value_at(object, "connections"), server, place, context);
    });

    if (!server->connections().empty()) return server;
    context.log.progress("Server %s has no connections", common::to_utf8(server->name()).c_str());
    return nullptr;
}
