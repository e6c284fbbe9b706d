// Between a JSON document and the bytes of a settings file.
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <span>

#include "gui/runtime/bytes.h"

// NUL bytes at the end are ignored. Nothing for a syntax error, or for nesting too deep to be written back.
std::optional<nlohmann::json> parse_json_buffer(std::span<const uint8_t> bytes);

// Compact UTF-8; malformed text becomes U+FFFD.
Bytes serialize_json(const nlohmann::json& document);
