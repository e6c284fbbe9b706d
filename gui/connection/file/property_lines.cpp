#include "gui/connection/file/property_lines.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "common/ip_address.h"
#include "common/json_reading.h"
#include "common/text.h"
#include "common/utf.h"
#include "gui/runtime/logger.h"
#include "ipc/connection_file.h"

using nlohmann::json;

namespace {

// The Xray line with the debug log's level added holds two values more: an object and its level.
constexpr std::size_t kDebugLogValues = 2;

bool looks_like_directive(std::string_view line) {
    return common::starts_with_ignoring_case(line, ipc::kDirectivePrefix) ||
           common::starts_with_ignoring_case(line, ipc::kOtherDirectivePrefix);
}

// The other directives carry the user's choices, which a provider must not overrule.
bool is_provider_directive(std::string_view line) {
    using namespace ipc::directive;
    constexpr std::string_view kWords[] = {kDebug, kSetProxy,   kSetHttpProxy, kSetSocksProxy, kSetPac,
                                           kDns,   kBypassDns,  kLocalDnsOnly, kDisableIpv6,   kMtu,
                                           kSkip,  kForceWhite, kAltDest,      kRouter};
    const auto words = common::words(line);
    return words.size() >= 2 && words[0].size() == ipc::kDirectivePrefix.size() &&
           std::ranges::count(kWords, words[1]) != 0;
}

// Values can be secret, so no message quotes more than a directive's word.
void add_line(Lines& lines, std::string_view text) {
    const auto is_forbidden = [](char c) { return common::is_control(c) && c != '\t'; };
    if (std::ranges::any_of(text, is_forbidden)) {
        throw std::invalid_argument("a property holds a line break or another control character");
    }
    const std::string_view line = common::trim(text);
    if (looks_like_directive(line) && !is_provider_directive(line)) {
        const auto words = common::words(line);
        Logger::print(L"Leaving out the directive \"%s\": a configuration may not give it",
                      common::to_wide(words[words.size() > 1 ? 1 : 0]).c_str());
    } else if (!line.empty()) {
        lines.emplace_back(line);
    }
}

void add_property(Lines& lines, const Property& property) {
    if (property.type() == PropertyType::KeyValue) return add_line(lines, property.key() + ' ' + property.value());
    for (const std::string_view line : common::split(property.blob(), '\n')) add_line(lines, common::trim(line));
}

// Within the helper's bounds, which `values_left` counts down, so that no configuration goes to it that it refuses.
json parse_object(const std::string& text, std::size_t& values_left) {
    common::JsonReading parsed = common::read_json(
        text, {.ignore_comments = true, .deepest = ipc::kDeepestXrayConfiguration, .most_values = values_left});
    if (parsed.too_deep) throw std::invalid_argument("the Xray configuration is nested too deeply");
    if (parsed.too_many_values) throw std::invalid_argument("the Xray configuration has too many values");
    if (!parsed.document.is_object()) return json();
    values_left -= parsed.values;
    return std::move(parsed.document);
}

// Objects are merged member by member and arrays appended; of other values the later one holds.
void merge(json& merged, const json& addition) {
    if (merged.is_object() && addition.is_object()) {
        for (const auto& member : addition.items()) merge(merged[member.key()], member.value());
    } else if (merged.is_array() && addition.is_array()) {
        merged.insert(merged.end(), addition.begin(), addition.end());
    } else {
        merged = addition;
    }
}

// The blobs are the pieces of one object's text, or each an object of its own. Null when they are neither. Merged,
// objects hold no more values than their parts.
json merge_blobs(const std::vector<std::string>& blobs, bool debug_log) {
    const std::size_t room = ipc::kMostXrayValues - (debug_log ? kDebugLogValues : 0);
    std::size_t values_left = room;
    json merged = parse_object(common::join(blobs, ""), values_left);
    if (merged.is_object()) return merged;
    values_left = room;
    for (const std::string& blob : blobs) {
        const json object = parse_object(blob, values_left);
        if (object.is_null()) return nullptr;
        merge(merged, object);
    }
    return merged;
}

}  // namespace

Lines property_lines(const PropertyList& properties) {
    Lines lines;
    for (const auto& property : properties) {
        if (!property->disabled()) add_property(lines, *property);
    }
    return lines;
}

Lines xray_property_lines(const PropertyList& properties, bool debug_log) {
    Lines lines;
    std::vector<std::string> blobs;
    for (const auto& property : properties) {
        if (property->disabled()) continue;
        if (property->type() == PropertyType::KeyValue) add_property(lines, *property);
        if (!property->blob().empty()) blobs.push_back(property->blob());
    }
    std::erase_if(lines, [](const std::string& line) { return !looks_like_directive(line); });

    json configuration = merge_blobs(blobs, debug_log);
    if (configuration.is_null()) {
        if (debug_log) Logger::print(L"Xray debug log requested, but the configuration is not a JSON object");
        throw std::invalid_argument("the Xray configuration is not a JSON object");
    }
    if (debug_log) merge(configuration, {{"log", {{"loglevel", "debug"}}}});
    lines.push_back(configuration.dump(/*indent=*/-1, ' ', /*ensure_ascii=*/true));
    return lines;
}

void put_remotes_first(Lines& lines, bool ipv6) {
    std::vector<std::string*> places;
    Lines preferred;
    Lines others;
    int open_blocks = 0;  // a `remote` in a <connection> block belongs with that block's other options
    for (std::string& line : lines) {
        if (line.starts_with('<')) open_blocks += line.starts_with("</") ? -1 : 1;
        const auto words = common::words(line);
        if (open_blocks != 0 || words.size() < 2 || words[0] != "remote") continue;
        const auto address = common::IpAddress::parse(words[1]);
        (address && address->is_v6 == ipv6 ? preferred : others).push_back(line);
        places.push_back(&line);
    }
    preferred.insert(preferred.end(), others.begin(), others.end());
    for (size_t index = 0; index < places.size(); ++index) *places[index] = preferred[index];
}
