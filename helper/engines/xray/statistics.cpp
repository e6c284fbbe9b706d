#include "helper/engines/xray/statistics.h"

#include <nlohmann/json.hpp>

#include "common/json_reading.h"
#include "common/text.h"
#include "helper/engines/xray/document.h"

namespace lumrel {
namespace {

using nlohmann::json;

// Depending on Xray's version a number, a quoted number or, for zero, nothing.
uint64_t value_of(const json& counter) {
    const auto value = counter.find("value");
    if (value != counter.end() && value->is_number_unsigned()) return value->get<uint64_t>();
    return common::parse_integer<uint64_t>(text_member(counter, "value")).value_or(0);
}

// The tag of a counter named "outbound>>>TAG" and `ending`.
std::optional<std::string> tag_of(std::string_view name, std::string_view ending) {
    if (!common::consume(name, "outbound>>>") || !name.ends_with(ending)) return std::nullopt;
    return std::string(name.substr(0, name.size() - ending.size()));
}

}  // namespace

std::optional<traffic_by_tag> parse_xray_statistics(std::string_view text) {
    // Warnings on standard error share the pipe.
    text.remove_prefix(std::min(text.find('{'), text.size()));
    const json answer = common::parse_json(text.substr(0, text.rfind('}') + 1));
    if (!answer.is_object()) return std::nullopt;

    traffic_by_tag counts;
    for (const json* counter : array_member(answer, "stat")) {
        const std::string name = text_member(*counter, "name");
        if (const auto tag = tag_of(name, ">>>traffic>>>downlink")) counts[*tag].received = value_of(*counter);
        if (const auto tag = tag_of(name, ">>>traffic>>>uplink")) counts[*tag].sent = value_of(*counter);
    }
    return counts;
}

}  // namespace lumrel
