#include "gui/settings/store/json_buffer.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "common/text.h"

using nlohmann::json;

namespace {

// The library parses without recursion, but copies and writes with it.
constexpr int kDepthLimit = 100;

bool is_deeper_than(const json& value, int levels) {
    if (!value.is_structured()) return false;
    return levels == 0 || std::any_of(value.begin(), value.end(),
                                      [&](const json& child) { return is_deeper_than(child, levels - 1); });
}

}  // namespace

std::optional<json> parse_json_buffer(std::span<const uint8_t> bytes) {
    std::string_view text = common::as_text(bytes);
    while (text.ends_with('\0')) text.remove_suffix(1);
    if (text.find('\0') != std::string_view::npos) return std::nullopt;  // the library takes it for the end

    json document = json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (document.is_discarded() || is_deeper_than(document, kDepthLimit)) return std::nullopt;
    return std::make_optional(std::move(document));
}

Bytes serialize_json(const json& document) {
    const std::string text = document.dump(-1, ' ', /*ensure_ascii=*/false, json::error_handler_t::replace);
    return {text.begin(), text.end()};
}
