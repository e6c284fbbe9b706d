// Typed reads of a JSON object's members. A member of another type counts as absent.
#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

// Null when the document is no object or lacks the key.
const nlohmann::json* json_value_at(const nlohmann::json& document, std::string_view key);

std::optional<bool> json_as_bool(const nlohmann::json* value);
std::optional<std::string> json_as_string(const nlohmann::json* value);
std::optional<int> json_as_int(const nlohmann::json* value);  // keeps the low 32 bits
std::optional<int64_t> json_as_int64(const nlohmann::json* value);
std::optional<uint64_t> json_as_uint64(const nlohmann::json* value);  // not a negative number
std::optional<double> json_as_number(const nlohmann::json* value);    // an integer or a floating number

// The member's text, or "".
std::string json_string_at(const nlohmann::json& document, std::string_view key);
// Whether the member is the boolean true.
bool json_flag_at(const nlohmann::json& document, std::string_view key);
// The member's elements; none unless it is an array.
std::span<const nlohmann::json> json_elements_at(const nlohmann::json& document, std::string_view key);

// For the readers of stored objects, whose errors name what is missing.
template <typename Value>
Value required(std::optional<Value> value, const char* error) {
    if (!value) throw std::invalid_argument(error);
    return *std::move(value);
}
