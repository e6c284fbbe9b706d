#include "gui/settings/json_members.h"

#include <nlohmann/json.hpp>

using nlohmann::json;

const json* json_value_at(const json& document, std::string_view key) {
    const auto member = document.find(key);
    return member == document.end() ? nullptr : &*member;
}

std::optional<bool> json_as_bool(const json* value) {
    if (!value || !value->is_boolean()) return std::nullopt;
    return value->get<bool>();
}

std::optional<std::string> json_as_string(const json* value) {
    if (!value || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}

std::optional<int> json_as_int(const json* value) {
    const std::optional<int64_t> number = json_as_int64(value);
    if (!number) return std::nullopt;
    return static_cast<int>(*number);
}

std::optional<int64_t> json_as_int64(const json* value) {
    if (!value || !value->is_number_integer()) return std::nullopt;
    return value->get<int64_t>();
}

std::optional<uint64_t> json_as_uint64(const json* value) {
    if (!value || !value->is_number_unsigned()) return std::nullopt;
    return value->get<uint64_t>();
}

std::optional<double> json_as_number(const json* value) {
    if (!value || !value->is_number()) return std::nullopt;
    return value->get<double>();
}

std::string json_string_at(const json& document, std::string_view key) {
    return json_as_string(json_value_at(document, key)).value_or("");
}

bool json_flag_at(const json& document, std::string_view key) {
    return json_as_bool(json_value_at(document, key)).value_or(false);
}

std::span<const json> json_elements_at(const json& document, std::string_view key) {
    const json* value = json_value_at(document, key);
    if (!value || !value->is_array()) return {};
    return value->get_ref<const json::array_t&>();
}
