#include "helper/engines/xray/document.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <set>
#include <utility>

#include "common/json_reading.h"
#include "common/text.h"
#include "helper/engines/error.h"
#include "helper/engines/file/values.h"
#include "ipc/connection_file.h"

namespace lumrel {
namespace {

using nlohmann::json;
using std::string_view;

using ipc::kDeepestXrayConfiguration;
using ipc::kMostXrayValues;

// Xray matches member names without regard to case, and by Unicode's rules: "keyFile" with a Kelvin sign counts.
bool names_local_resource(const std::string& member) {
    if (std::ranges::any_of(member, [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) return true;
    const std::string name = common::lower(member);
    const bool is_file =
        std::ranges::all_of(name, common::is_letter) && name.ends_with("file") && !name.ends_with("profile");
    return is_file || name == "masterkeylog" || name == "dssettings" || name == "env" || name == "reverse";
}

// "ext:FILE:TAG" and its variants load a list from a file; "env:NAME" reads the service's environment.
bool is_local_reference(string_view text) {
    const std::string value = common::lower(common::trim(text, " !"));
    return value.starts_with("ext:") || value.starts_with("ext-ip:") || value.starts_with("ext-domain:") ||
           value.starts_with("env:");
}

// Where Xray expects a list it also takes one text, which it splits at the commas.
bool refers_to_local_resource(string_view text) {
    return std::ranges::any_of(common::split(text, ','), is_local_reference);
}

bool is_local_socket(const std::string& member, const json& value) {
    const std::string name = common::lower(member);
    if (!value.is_string() || (name != "address" && name != "redirect" && name != "dest")) return false;
    return value.get_ref<const std::string&>().find_first_of("/\\@") == 0;
}

// `depth` counts the objects and arrays around the value. Levels are counted as the GUI counts them when it writes
// the file: by the objects and arrays alone, the outermost as one, whatever the innermost holds.
void screen(const json& value, int depth) {
    if (value.is_structured() && depth >= kDeepestXrayConfiguration)
        give_up("The Xray configuration is nested too deeply");
    if (value.is_string() && refers_to_local_resource(value.get_ref<const std::string&>())) {
        give_up("The Xray configuration refers to a file or to the environment");
    }
    if (!value.is_structured()) return;
    for (const auto& member : value.items()) {
        const std::string& name = member.key();
        if (names_local_resource(name) || refers_to_local_resource(name) || is_local_socket(name, member.value())) {
            give_up("The Xray setting %s is not allowed", json(name).dump().c_str());
        }
        screen(member.value(), depth + 1);
    }
}

std::optional<host_port> server_of(const json& entry) {
    if (!entry.is_object() || !entry.contains("port")) return parse_host_port(text_member(entry, "endpoint"));
    const std::string port = entry["port"].is_string() ? text_member(entry, "port") : entry["port"].dump();
    return parse_host_port(text_member(entry, "address") + ":" + port);
}

std::vector<host_port> servers_of(const json& outbound) {
    const std::string protocol = common::lower(text_member(outbound, "protocol"));
    const bool stays_local =
        protocol == "freedom" || protocol == "blackhole" || protocol == "dns" || protocol == "loopback";
    if (stays_local || !outbound.contains("settings")) return {};

    std::vector<const json*> entries = {&outbound["settings"]};
    for (const char* list : {"vnext", "servers", "peers"}) {
        std::ranges::copy(array_member(outbound["settings"], list), std::back_inserter(entries));
    }
    std::vector<host_port> servers;
    for (const json* entry : entries) {
        if (auto server = server_of(*entry)) servers.push_back(std::move(*server));
    }
    return servers;
}

// Xray counts only the traffic of outbounds that have a tag, and its access log names an outbound by its tag. Without
// one an outbound is reached only when it comes first, as Xray's default, so the others get a tag only when they lead
// to a server: a file of millions of empty outbounds would otherwise cost many times its size in tags. Every outbound
// without a tag uses up a number, so that the tag of each does not depend on what the others lead to.
void tag_reachable_outbounds(json& outbounds) {
    std::set<std::string> taken;
    for (const json& outbound : outbounds) taken.insert(text_member(outbound, "tag"));
    int number = 1;
    bool is_first = true;
    for (json& outbound : outbounds) {
        if (!outbound.is_object()) give_up("An outbound of the Xray configuration is not an object");
        const bool is_reachable = std::exchange(is_first, false) || !servers_of(outbound).empty();
        if (!text_member(outbound, "tag").empty()) continue;
        std::string tag;
        do {
            tag = "outbound-" + std::to_string(number++);
        } while (taken.contains(tag));
        if (is_reachable) outbound["tag"] = std::move(tag);
    }
}

}  // namespace

xray_document read_xray_document(config_contents& config, property_lines lines) {
    std::string text;
    for (const property_line& line : lines) text.append(line.text).append("\n");
    // The parser's words stay unsaid: they quote the input, which holds the user's keys.
    common::JsonReading parsed = common::read_json(text, {.ignore_comments = true, .most_values = kMostXrayValues});
    // Past a bound the text is only checked, which builds nothing, so that a broken one is told as such.
    const bool past_bound = parsed.too_deep || parsed.too_many_values;
    if (past_bound && parsed.outermost == json::value_t::object && json::accept(text, /*ignore_comments=*/true)) {
        give_up(parsed.too_deep ? "The Xray configuration is nested too deeply"
                                : "The Xray configuration has too many values");
    }
    json& root = parsed.document;
    if (!root.is_object()) give_up("The Xray configuration is not a JSON object");
    screen(root, 0);
    if (!root["outbounds"].is_array()) give_up("The Xray configuration has no outbounds");
    tag_reachable_outbounds(root["outbounds"]);

    xray_document document{.json = root.dump()};
    for (const json& outbound : root["outbounds"]) {
        const std::vector<host_port> servers = servers_of(outbound);
        for (const host_port& server : servers) config_add_remote(config, server);
        if (!servers.empty()) document.outbounds.push_back({text_member(outbound, "tag"), servers});
    }
    if (document.outbounds.empty()) give_up("The configuration names no server");
    return document;
}

std::string text_member(const json& object, const char* name) {
    const auto member = object.find(name);
    return member != object.end() && member->is_string() ? member->get<std::string>() : "";
}

std::vector<const json*> array_member(const json& object, const char* name) {
    std::vector<const json*> elements;
    if (const auto member = object.find(name); member != object.end() && member->is_array()) {
        for (const json& element : *member) elements.push_back(&element);
    }
    return elements;
}

}  // namespace lumrel
