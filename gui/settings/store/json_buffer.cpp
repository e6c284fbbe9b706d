#include "gui/settings/store/json_buffer.h"

#include <limits>
#include <nlohmann/json.hpp>

#include "common/json_reading.h"
#include "common/text.h"

using nlohmann::json;

namespace {

// The library copies and writes with recursion.
constexpr int kDepthLimit = 100;
// No bound on the values: the files are the store's own, and whatever it wrote must be read back. The stored form of
// an account holds more values than the reply that it came from (about 1.6 times, for the bench's servers), so any
// bound below the file's size would lose an account that the client accepted. Their size bounds what they cost.
constexpr std::size_t kAnyNumberOfValues = std::numeric_limits<std::size_t>::max();

}  // namespace

std::optional<std::string_view> json_buffer_text(std::span<const uint8_t> bytes) {
    std::string_view text = common::as_text(bytes);
    while (text.ends_with('\0')) text.remove_suffix(1);
    if (text.find('\0') != std::string_view::npos) return std::nullopt;  // the library takes it for the end
    return text;
}

common::JsonSyntax json_buffer_syntax() {
    return {.deepest = kDepthLimit, .most_values = kAnyNumberOfValues};
}

std::optional<json> parse_json_buffer(std::span<const uint8_t> bytes) {
    const std::optional<std::string_view> text = json_buffer_text(bytes);
    if (!text) return std::nullopt;
    json document = common::parse_json(*text, json_buffer_syntax());
    if (document.is_discarded()) return std::nullopt;
    return std::make_optional(std::move(document));
}

Bytes serialize_json(const json& document) {
    const std::string text = document.dump(-1, ' ', /*ensure_ascii=*/false, json::error_handler_t::replace);
    return {text.begin(), text.end()};
}
