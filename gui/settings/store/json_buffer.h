// Between a JSON document and the bytes of a settings file.
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <span>
#include <string_view>

#include "common/json_reading.h"
#include "gui/runtime/bytes.h"

// NUL bytes at the end are ignored. Nothing for a syntax error, or for nesting too deep to be written back.
std::optional<nlohmann::json> parse_json_buffer(std::span<const uint8_t> bytes);

// The two steps of it, for a reader that takes a large document apart: the text without the NUL bytes at its end
// (nothing when one is within), and what it is read with.
std::optional<std::string_view> json_buffer_text(std::span<const uint8_t> bytes);
common::JsonSyntax json_buffer_syntax();

// Compact UTF-8; malformed text becomes U+FFFD.
Bytes serialize_json(const nlohmann::json& document);
