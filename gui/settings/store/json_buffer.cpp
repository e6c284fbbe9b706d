#include "gui/settings/store/json_buffer.h"

#include <nlohmann/json.hpp>

#include "common/json_reading.h"
#include "common/text.h"

using nlohmann::json;

namespace {

// The library copies and writes with recursion.
constexpr int kDepthLimit = 100;

}  // namespace

std::optional<json> parse_json_buffer(std::span<const uint8_t> bytes) {
    std::string_view text = common::as_text(bytes);
    while (text.ends_with('\0')) text.remove_suffix(1);
    if (text.find('\0') != std::string_view::npos) return std::nullopt;  // the library takes it for the end

    json document = common::parse_json(text, {.deepest = kDepthLimit});
    if (document.is_discarded()) return std::nullopt;
    return std::make_optional(std::move(document));
}

Bytes serialize_json(const json& document) {
    const std::string text = document.dump(-1, ' ', /*ensure_ascii=*/false, json::error_handler_t::replace);
    return {text.begin(), text.end()};
}
