// A connection's stored form.
#include <algorithm>
#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "gui/runtime/logger.h"
#include "gui/runtime/text.h"
#include "gui/settings/json_members.h"
#include "gui/settings/model/connection.h"

using nlohmann::json;

namespace {

std::string required_text(const json& stored, std::string_view key, const char* error) {
    return required(json_as_string(json_value_at(stored, key)), error);
}

std::vector<std::string> texts_at(const json& stored, std::string_view key) {
    std::vector<std::string> texts;
    for (const json& element : json_elements_at(stored, key)) {
        if (element.is_string()) texts.push_back(element.get<std::string>());
    }
    return texts;
}

int32_t truncated(double number) {
    using Limits = std::numeric_limits<int32_t>;
    return static_cast<int32_t>(std::clamp<double>(number, Limits::min(), Limits::max()));
}

}  // namespace

std::shared_ptr<Connection> Connection::from_stored_json(const json& stored, const std::shared_ptr<Server>& server) {
    if (!stored.is_object()) {
        throw std::invalid_argument("Cannot initialize connection without a JSON configuration object");
    }
    if (!server) throw std::invalid_argument("Cannot initialize connection without a server reference");

    auto connection = std::make_shared<Connection>(server);
    Attributes& attributes = connection->attributes_;
    attributes.name = required_text(stored, "name", "Cannot initialize connection without a name");
    connection->load_type(stored);
    connection->id_ = required_text(stored, "id", "Cannot initialize connection without an ID");
    if (stored.contains("lastProxyID")) {
        connection->last_proxy_id_ =
            required_text(stored, "lastProxyID", "Cannot initialize connection without a last used proxy ID");
    }
    attributes.auth_provided_by_api =
        required(json_as_bool(json_value_at(stored, "authProvidedByAPI")),
                 "Cannot initialize connection without a 'auth provided by API' property");
    attributes.auth_username = required_text(stored, "authUsername", "Cannot initialize connection without a username");
    attributes.auth_password = required_text(stored, "authPassword", "Cannot initialize connection without a password");

    if (const auto events = json_as_number(json_value_at(stored, "timeoutEvents"))) {
        attributes.timeout_events = truncated(*events);
    }
    if (const auto seconds = json_as_number(json_value_at(stored, "timeoutSeconds"))) {
        attributes.timeout_seconds = *seconds;
    }
    attributes.global_property_references = texts_at(stored, "globalPropertyReferences");
    attributes.global_secret_references = texts_at(stored, "globalSecretReferences");
    for (const json& secret : json_elements_at(stored, "secrets")) connection->load_secret(secret);
    for (const json& property : json_elements_at(stored, "properties")) connection->load_property(property);
    return connection;
}

// The type is stored by name but may also be read as its number.
void Connection::load_type(const json& stored) {
    const json* type = json_value_at(stored, "type");
    if (const auto name = json_as_string(type)) {
        type_ = connection_type_from_name(*name);
        if (type_ == ConnectionType::Unknown) attributes_.unknown_type_name = *name;
        return;
    }
    const int64_t number = required(json_as_int64(type), "Cannot initialize connection without a type");
    if (number >= static_cast<int64_t>(ConnectionType::OpenVPN) &&
        number <= static_cast<int64_t>(ConnectionType::Xray)) {
        type_ = static_cast<ConnectionType>(number);
    }
}

void Connection::load_secret(const json& stored) {
    constexpr char kError[] = "Cannot initialize connection with invalid secret object";
    const std::wstring name = utf8_to_wstring(json_string_at(stored, "name"));
    const auto data = json_as_string(json_value_at(stored, "data"));
    if (!is_valid_secret_file_name(name) || !data) {
        Logger::print(L"Expected secret to have filename (without path) and data strings (connection id %s)",
                      utf8_to_wstring(id_).c_str());
        throw std::invalid_argument(kError);
    }
    std::shared_ptr<Secret> secret = Secret::from_base64(name, *data);
    if (!secret) {
        Logger::print(L"Base64 decoding of secret %s failed (connection id %s)", name.c_str(),
                      utf8_to_wstring(id_).c_str());
        throw std::invalid_argument(kError);
    }
    add_secret(std::move(secret));
}

void Connection::load_property(const json& stored) {
    try {
        add_property(std::make_shared<Property>(Property::from_stored_json(stored)));
    } catch (const std::exception& error) {
        Logger::print(L"failed to parse property for connection %s: %s", display_name().c_str(),
                      utf8_to_wstring(error.what()).c_str());
        throw std::invalid_argument("Cannot initialize connection with invalid property");
    }
}

json Connection::to_json() const {
    const std::lock_guard lock(mutex_);
    json stored = {
        {"name", attributes_.name},
        {"type", type() == ConnectionType::Unknown ? attributes_.unknown_type_name : connection_type_name(type())},
        {"id", id_},
        {"lastProxyID", last_proxy_id_},
        {"authProvidedByAPI", attributes_.auth_provided_by_api},
        {"authUsername", attributes_.auth_username},
        {"authPassword", attributes_.auth_password},
        {"timeoutEvents", attributes_.timeout_events},
        {"timeoutSeconds", attributes_.timeout_seconds},
        {"globalPropertyReferences", attributes_.global_property_references},
        {"globalSecretReferences", attributes_.global_secret_references},
    };
    json& secrets = stored["secrets"] = json::array();
    for (const auto& secret : attributes_.secrets) secrets.push_back(secret->to_json());
    json& properties = stored["properties"] = json::array();
    for (const auto& property : properties_) properties.push_back(property->to_json());
    return stored;
}
