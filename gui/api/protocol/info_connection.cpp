#include <nlohmann/json.hpp>

#include "common/utf.h"
#include "gui/api/protocol/info_context.h"
#include "gui/api/protocol/info_items.h"
#include "gui/api/protocol/reply_reading.h"
#include "gui/settings/json_members.h"

namespace {

using nlohmann::json;

constexpr int kMaxTimeoutValue = 10000;

void parse_name(const json& object, Connection& connection, const ApiLog& log) {
    std::wstring name = common::to_wide(json_string_at(object, "name"));
    if (name.empty()) reject(19, "Expected non-empty connection name");
    if (shorten(name, kMaxNameLength)) {
        log.failure("Connection name must not exceed %d characters [connection id %s]", kMaxNameLength,
                    connection.id().c_str());
    }
    connection.set_name(name);
}

ConnectionType parse_type(const json* value) {
    const std::string name = json_as_string(value).value_or(value ? "[not a string]" : "[not set]");
    const ConnectionType type = connection_type_from_name(name);
    if (type == ConnectionType::Unknown) reject(20, "Invalid connection type '" + name + "'");
    return type;
}

void parse_authentication(const json& authentication, Connection& connection) {
    connection.set_auth_username(json_string_at(authentication, "user"));
    connection.set_auth_password(json_string_at(authentication, "password"));
    if (connection.auth_username().empty() && connection.auth_password().empty()) {
        reject(45, "Expected authentication with a username and/or password");
    }
    connection.set_auth_provided_by_api(true);
}

int32_t timeout_value(const json& timeout, std::string_view key) {
    const auto text = json_as_string(json_value_at(timeout, key));
    const int64_t value = text ? leading_number(*text).value : integer_at(timeout, key).value_or(-1);
    if (value < 0 || value > kMaxTimeoutValue) {
        reject(49, common::format("Expected timeout with events and seconds in the range [0, %d]", kMaxTimeoutValue));
    }
    return static_cast<int32_t>(value);
}

template <typename Lists>
std::vector<std::string> parse_references(std::span<const json> elements, const Lists& lists, int code,
                                          const char* kind) {
    std::vector<std::string> names;
    for (const json& element : elements) {
        auto name = json_as_string(&element);
        if (!name || !lists.contains(*name)) reject(code, std::string("Expected string reference to global ") + kind);
        names.push_back(std::move(*name));
    }
    return names;
}

void parse_secrets(const json& secrets, Connection& connection) {
    if (!secrets.is_array()) reject(22, "Expected connection secrets to be an array");
    for (const json& element : secrets) {
        if (!element.is_object()) reject(16, "Expected array of secret dictionaries");
        auto [secret, file_name] = parse_secret(element);
        if (file_name.empty()) reject(23, "Expected secret to have filename (without path) and data strings");
        if (!secret) reject(23, "Base64 decoding of secret " + file_name + " failed");
        connection.add_secret(std::move(secret));
    }
}

void parse_properties(const json* properties, Connection& connection, const InfoContext& context) {
    if (!properties || !properties->is_array()) reject(24, "Expected connection to have properties");
    for (const json& element : *properties) {
        if (!element.is_object()) reject(25, "Expected property to be an object with key and value keys");
        auto property = parse_property(element, context.rule_checks);
        if (sets_tun_proxy(*property)) {
            context.log.raw("Skipping settunproxy for %s", common::to_utf8(connection.qualified_id()).c_str());
        } else {
            connection.add_property(std::move(property));
        }
    }
}

void parse_attributes(const json& object, Connection& connection, const ApiLog& log) {
    parse_name(object, connection, log);
    connection.set_type(parse_type(json_value_at(object, "type")));
    if (object.contains("obfsproxy")) reject(44, "Obfuscation proxy support is defunct as of August 2026");
    if (const json* authentication = json_value_at(object, "authentication")) {
        parse_authentication(*authentication, connection);
    }
    if (const json* timeout = json_value_at(object, "timeout")) {
        connection.set_timeout_events(timeout_value(*timeout, "events"));
        connection.set_timeout_seconds(timeout_value(*timeout, "seconds"));
    }
}

void parse_configuration(const json& object, Connection& connection, const InfoContext& context) {
    const json* config = json_value_at(object, "config");
    if (!config || !config->is_object()) reject(21, "Expected connection configuration");

    connection.set_global_secret_references(
        parse_references(json_elements_at(object, "global_secrets"), context.reply.global_secrets, 51, "secret"));
    if (const json* secrets = json_value_at(*config, "secrets")) parse_secrets(*secrets, connection);

    connection.set_global_property_references(parse_references(json_elements_at(object, "global_properties"),
                                                               context.reply.global_properties, 50, "property"));
    parse_properties(json_value_at(*config, "properties"), connection, context);
}

}  // namespace

std::shared_ptr<Connection> parse_connection(const json& object, const std::shared_ptr<Server>& server,
                                             const InfoContext& context) {
    const std::string id = json_string_at(object, "id");
    if (id.empty() || id.size() > kMaxIdLength) reject(18, "Invalid connection ID '" + id + "'");

    auto connection = std::make_shared<Connection>(server);
    connection->set_id(id);
    read_within(" [connection id " + id + "]", [&] {
        parse_attributes(object, *connection, context.log);
        parse_configuration(object, *connection, context);
    });
    return connection;
}
