#include "gui/api/protocol/reply_reading.h"

#include <cstdlib>
#include <nlohmann/json.hpp>

#include "common/format.h"
#include "common/json_reading.h"
#include "gui/api/protocol/error_codes.h"
#include "gui/api/protocol/raw_log.h"
#include "gui/settings/json_members.h"

namespace {

constexpr size_t kExcerptLength = 256;

bool is_supported_protoversion(const std::optional<std::string>& version) {
    return version == kProtocolVersion;
}

std::string_view without_trailing_zeros(std::string_view body) {
    return body.substr(0, body.find_last_not_of('\0') + 1);
}

}  // namespace

ErrorPtr parse_reply_document(std::string_view body, nlohmann::json& document, std::size_t* values,
                              std::function<bool()> cancelled) {
    common::JsonReading reading = common::read_json(without_trailing_zeros(body), {.cancelled = std::move(cancelled)});
    if (values) *values = reading.values;
    document = std::move(reading.document);
    return document.is_object() ? nullptr : corrupt_reply_error(body);
}

ErrorPtr corrupt_reply_error(std::string_view body) {
    body = without_trailing_zeros(body);
    const std::string excerpt =
        mask_secrets(body.substr(0, kExcerptLength)) + (body.size() > kExcerptLength ? "..." : "");
    return make_error(kErrorCorruptReply,
                      "API server returned corrupt data (could not be parsed as json): '" + excerpt + "'");
}

void check_envelope(const nlohmann::json& reply, LumrelRequestType type) {
    const auto [action, tag] = names_of(type);
    const auto version = json_as_string(json_value_at(reply, "protoversion"));
    if (!is_supported_protoversion(version)) {
        reject(1, "unsupported protocol version: " + version.value_or("(missing)") + " " + tag);
    }
    if (json_string_at(reply, "action") != action) {
        reject(2, common::format("expected action to be set to '%s' %s", action, tag));
    }
}

std::optional<int64_t> integer_at(const nlohmann::json& object, std::string_view key) {
    const nlohmann::json* value = json_value_at(object, key);
    if (const auto positive = json_as_uint64(value)) return std::min<uint64_t>(*positive, INT64_MAX);
    return json_as_int64(value);
}

LeadingNumber leading_number(const std::string& text) {
    char* end = nullptr;
    const int64_t value = std::strtoll(text.c_str(), &end, 10);
    return {value, !text.empty() && end == text.c_str() + text.size()};
}

bool shorten(std::wstring& text, size_t limit) {
    if (text.size() <= limit) return false;
    const bool splits_pair = text[limit] >= 0xDC00 && text[limit] <= 0xDFFF;
    text.resize(splits_pair ? limit - 1 : limit);
    return true;
}
