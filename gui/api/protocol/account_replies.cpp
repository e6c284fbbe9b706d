#include "gui/api/protocol/account_replies.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "common/utf.h"
#include "gui/api/protocol/reply_reading.h"
#include "gui/settings/json_members.h"

namespace {

using nlohmann::json;

constexpr size_t kMaxActions = 30;
constexpr int kBadMessage = 54;
constexpr std::string_view kHashNames[] = {"sha1", "sha256", "sha512", "md5", "none"};

std::vector<std::string> parse_actions(const json* actions) {
    if (!actions || !actions->is_array()) reject(1000, "expected an array of supported actions [HELLO]");
    if (actions->size() > kMaxActions) {
        reject(1004, "the number of supported actions cannot exceed " + std::to_string(kMaxActions) + " [HELLO]");
    }
    std::vector<std::string> names;
    for (const json& action : *actions) {
        if (!action.is_string()) reject(1002, "actions must be strings [HELLO]");
        names.push_back(common::lower(action.get<std::string>()));
    }
    return names;
}

std::string required_hello_text(const json& reply, const std::string& key, int code) {
    std::string text = json_string_at(reply, key);
    if (text.empty()) reject(code, "expected " + key + " string to be set [HELLO]");
    return text;
}

void parse_authentication(const json* authentication, ServiceDescription& service) {
    if (!authentication || !authentication->is_object()) return;
    std::string hash_name = json_string_at(*authentication, "hash");
    if (std::ranges::find(kHashNames, hash_name) == std::end(kHashNames)) {
        reject(1003, "hash must be either sha1, sha256, sha512, md5, or none [HELLO]");
    }
    service.hash_name = std::move(hash_name);
    service.salt = json_string_at(*authentication, "salt");
}

HostPins parse_host_pins(const json& alt) {
    if (!alt.is_array()) reject(1006, "alt must be an array of objects [HELLO]");
    HostPins pins;
    for (const json& addresses : alt) {
        if (!addresses.is_object()) reject(1007, "alt must consist of an array of objects [HELLO]");
        for (const auto& pin : addresses.items()) {
            if (!pin.value().is_string()) reject(1008, "alt objects must consist of string:string [HELLO]");
            pins.emplace_back(pin.key(), pin.value().get<std::string>());
        }
    }
    return pins;
}

Tokens parse_token(const json& reply, LumrelRequestType type) {
    check_envelope(reply, type);

    // The access token goes into a header, where a line break would start another.
    auto access_token = json_as_string(json_value_at(reply, "access_token"));
    if (!access_token || access_token->find_first_of("\r\n") != std::string::npos) reject(4000, "invalid access token");

    const std::string token_type = json_string_at(reply, "token_type");
    if (!common::equals_ignoring_case(token_type, "bearer")) reject(4001, "invalid token type '" + token_type + "'");

    auto refresh_token = json_as_string(json_value_at(reply, "refresh_token"));
    if (!refresh_token) reject(4002, "invalid refresh token");
    return {std::move(*access_token), std::move(*refresh_token)};
}

int parse_alert_id(const json* id) {
    if (const auto text = json_as_string(id)) return static_cast<int>(leading_number(*text).value);
    if (const auto number = json_as_int(id)) return *number;
    reject(kBadMessage, "alert object is missing an ID [MESSAGE]");
}

std::shared_ptr<MessageAlert> parse_message_alert(const json& alert) {
    if (!alert.is_object()) reject(kBadMessage, "invalid alert object [MESSAGE]");
    const int id = parse_alert_id(json_value_at(alert, "id"));

    const std::string type = common::lower(json_string_at(alert, "type"));
    if (!is_valid_alert_type(type)) reject(kBadMessage, "alert object is missing proper type value [MESSAGE]");
    const auto title = json_as_string(json_value_at(alert, "title"));
    if (!title) reject(kBadMessage, "alert object is missing a title [MESSAGE]");
    const auto content = json_as_string(json_value_at(alert, "content"));
    if (!content) reject(kBadMessage, "alert object is missing content [MESSAGE]");
    return std::make_shared<MessageAlert>(id, *title, *content, type);
}

// Writing JSON recurses, so a value that a hostile server may have nested without end is only hinted at.
std::string describe(const json& value) {
    const bool is_nested = value.is_structured() && std::ranges::any_of(value, &json::is_structured);
    if (is_nested) return value.is_array() ? "[...]" : "{...}";
    return value.dump();
}

int64_t parse_expiry_date(const json* account, const ApiLog& log) {
    if (!account || !account->is_object()) reject(kBadMessage, "account oject is missing [MESSAGE]");
    const json* date = json_value_at(*account, "expiry_date");
    if (!date) reject(kBadMessage, "valid account expiry date is missing [MESSAGE]");

    const std::string text = date->is_number_integer() ? date->dump() : json_as_string(date).value_or("");
    const std::optional<int64_t> seconds = parse_timestamp_text(text);
    if (!seconds) log.failure("Expiry date %s not valid, taken as unknown [MESSAGE]", describe(*date).c_str());
    return seconds.value_or(0);
}

bool is_web_address(std::string_view url) {
    return (common::consume(url, "http://") || common::consume(url, "https://")) && !url.empty();
}

}  // namespace

ErrorPtr parse_hello_reply(const json& reply, ServiceDescription& service) {
    return rejection_of([&] {
        check_envelope(reply, LumrelRequestType::HELLO);
        service.supported_actions = parse_actions(json_value_at(reply, "actions"));
        service.identification = required_hello_text(reply, "identification", 52);
        service.title = common::to_wide(required_hello_text(reply, "title", 53));
        parse_authentication(json_value_at(reply, "authentication"), service);
        if (const std::string contact = json_string_at(reply, "contact"); !contact.empty()) {
            service.contact = common::to_wide(contact);
        }
        if (const json* alt = json_value_at(reply, "alt")) service.host_pins = parse_host_pins(*alt);
    });
}

ErrorPtr parse_login_reply(const json& reply, Tokens& tokens) {
    return rejection_of([&] { tokens = parse_token(reply, LumrelRequestType::LOGIN); });
}

ErrorPtr parse_refresh_reply(const json& reply, Tokens& tokens) {
    return rejection_of([&] { tokens = parse_token(reply, LumrelRequestType::REFRESH); });
}

MessageReply parse_message_reply(const json& reply, const ApiLog& log) {
    MessageReply message;
    message.error = rejection_of([&] {
        check_envelope(reply, LumrelRequestType::MESSAGE);
        for (const json& alert : json_elements_at(reply, "alerts"))
            message.alerts.push_back(parse_message_alert(alert));
        message.expiry_date = parse_expiry_date(json_value_at(reply, "account"), log);
    });
    return message;
}

ErrorPtr parse_registration_url_reply(const json& reply, std::string& url) {
    return rejection_of([&] {
        check_envelope(reply, LumrelRequestType::REGISTRATIONURL);
        const auto received = json_as_string(json_value_at(reply, "url"));
        if (!received) reject(2000, "expected url to be a string [REGISTRATIONURL]");
        url = is_web_address(*received) ? *received : "";
    });
}
