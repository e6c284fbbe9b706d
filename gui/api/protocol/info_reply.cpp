#include "gui/api/protocol/info_reply.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "common/json_reading.h"
#include "gui/api/data/built_in_data.h"
#include "gui/api/protocol/error_codes.h"
#include "gui/api/protocol/info_context.h"
#include "gui/api/protocol/info_items.h"
#include "gui/api/protocol/json_split.h"
#include "gui/api/protocol/reply_reading.h"
#include "gui/runtime/product.h"
#include "gui/settings/json_members.h"

namespace {

using nlohmann::json;

std::vector<int32_t> parse_reachability(const json* thresholds, const ApiLog& log) {
    if (!thresholds || !thresholds->is_array()) return {};
    if (thresholds->size() != 3) {
        log.failure("reachability array must contain exactly 3 integers [INFO]");
        return {};
    }
    const auto low = json_as_int(&thresholds->at(0));
    const auto middle = json_as_int(&thresholds->at(1));
    const auto high = json_as_int(&thresholds->at(2));
    if (low && middle && high && low < middle && middle < high) return {*low, *middle, *high};
    log.failure("reachability array must contain 3 strictly ascending integers [INFO]");
    return {};
}

PropertyList parse_template(const std::string& name, const json& elements, const ApiLog& log, MatchBudget& budget) {
    if (!elements.is_array()) reject(24, "expected an array of property dictionaries ");
    PropertyList properties;
    for (const json& element : elements) {
        if (!element.is_object()) reject(24, "expected array of property dictionaries ");
        auto property = parse_property(element, budget);
        if (sets_tun_proxy(*property)) {
            log.raw("Skipping settunproxy for %s", name.c_str());
        } else {
            properties.push_back(std::move(property));
        }
    }
    return properties;
}

GlobalProperties parse_templates(const json& templates, const ApiLog& log, MatchBudget& budget) {
    GlobalProperties lists;
    for (const auto& member : templates.items()) {
        const std::string& name = member.key();
        lists[name] = read_within("[global connection template " + name + "] [INFO]",
                                  [&] { return parse_template(name, member.value(), log, budget); });
    }
    return lists;
}

// Read once; all replies share its properties, which nobody changes. Never destroyed: a reply may outlive main.
const GlobalProperties& built_in_templates() {
    static const auto* const templates = [] {
        MatchBudget budget(kReplyRuleCheckSteps);  // of its own: it holds no rules, and no reply may cancel it
        return new GlobalProperties(parse_templates(json::parse(kBuiltInTemplates), ApiLog(nullptr), budget));
    }();
    return *templates;
}

GlobalProperties parse_global_properties(const json* templates, const ApiLog& log, MatchBudget& budget) {
    if (!templates) return built_in_templates();
    if (!templates->is_object()) return {};
    GlobalProperties lists = parse_templates(*templates, log, budget);
    lists.insert(built_in_templates().begin(), built_in_templates().end());  // those that the reply does not replace
    return lists;
}

SecretList parse_secret_list(std::span<const json> elements) {
    SecretList secrets;
    for (const json& element : elements) {
        if (!element.is_object()) reject(16, "Expected array of secret dictionaries");
        auto [secret, file_name] = parse_secret(element);
        if (file_name.empty()) reject(23, "Expected global secret to have filename (without path) and data strings");
        if (!secret) reject(23, "Base64 decoding of global secret " + file_name + "failed");
        secrets.push_back(std::move(secret));
    }
    return secrets;
}

GlobalSecrets parse_global_secrets(const json* secrets) {
    GlobalSecrets lists;
    if (!secrets || !secrets->is_object()) return lists;
    for (const auto& member : secrets->items()) {
        const std::string& name = member.key();
        lists[name] = read_within(" [global secret " + name + "] [INFO]",
                                  [&] { return parse_secret_list(json_elements_at(*secrets, name)); });
    }
    return lists;
}

// Everything but the servers. The reply gets the global lists only when all of it is good.
void parse_frame(json& document, InfoReply& reply, const ApiLog& log, MatchBudget& budget) {
    check_envelope(document, LumrelRequestType::INFO);
    reply.reachability_thresholds = parse_reachability(json_value_at(document, "reachability"), log);

    GlobalProperties properties = parse_global_properties(json_value_at(document, "global_properties"), log, budget);
    document.erase("global_properties");
    GlobalSecrets secrets = parse_global_secrets(json_value_at(document, "global_secrets"));
    document.erase("global_secrets");

    if (!document["info"].is_array()) reject(2000, "expected info to be an array [INFO]");
    reply.global_properties = std::move(properties);
    reply.global_secrets = std::move(secrets);
}

// A fault costs only this server. The reply keeps the last error.
void add_server(const json& element, const InfoContext& context) {
    const ErrorPtr error = rejection_of([&] {
        if (auto server = parse_server(element, context)) context.reply.servers.push_back(std::move(server));
    });
    if (error) context.reply.error = error;
}

std::optional<InfoReply> read_info_reply(std::string_view body, const std::weak_ptr<ServerOwner>& owner,
                                         const ApiLog& log, MatchBudget& rule_checks) {
    // As a document the servers would take ten times the memory of their text, so each is parsed on its own.
    // Each server holds one value at least, so a reply of millions of tiny ones is refused before any is read: its
    // frame is empty, or leaves too few values for them.
    const SplitJson parts = split_off_array(body, "info", common::kMostJsonValues);
    json frame;
    std::size_t frame_values = 0;
    // A template of a million plain properties takes seconds to parse, and a quit must not wait for it.
    const auto cancelled = [&rule_checks] { return rule_checks.cancelled(); };
    if (parse_reply_document(parts.frame, frame, &frame_values, cancelled)) {
        if (cancelled()) return std::nullopt;
        return InfoReply{.error = corrupt_reply_error(body)};
    }

    InfoReply reply;
    reply.error = rejection_of([&] { parse_frame(frame, reply, log, rule_checks); });
    if (reply.error) return reply;

    // The servers share the bound on the values of one document with the frame.
    std::size_t values_left = common::kMostJsonValues - frame_values;
    if (parts.elements.size() > values_left) return InfoReply{.error = corrupt_reply_error(body)};

    const InfoContext context{reply, owner, log, rule_checks};
    for (const std::string_view text : parts.elements) {
        if (rule_checks.cancelled()) return std::nullopt;
        const common::JsonReading element =
            common::read_json(text, {.most_values = values_left, .cancelled = cancelled});  // one may be as wide
        if (element.cancelled) return std::nullopt;
        if (element.document.is_discarded()) return InfoReply{.error = corrupt_reply_error(body)};
        values_left -= element.values;
        add_server(element.document, context);
    }
    for (const json& element : frame["info"]) add_server(element, context);  // when the key was spelled with escapes

    log.progress("API server sent info on %zu servers [INFO]", reply.servers.size());
    return reply;
}

}  // namespace

std::optional<InfoReply> parse_info_reply(std::string_view body, const std::weak_ptr<ServerOwner>& owner,
                                          const ApiLog& log, const std::function<bool()>& cancelled) {
    MatchBudget rule_checks(
        kReplyRuleCheckSteps, [&cancelled] { return application_quitting || (cancelled && cancelled()); },
        kReplyRuleCheckCeiling);
    return parse_info_reply(body, owner, log, rule_checks);
}

std::optional<InfoReply> parse_info_reply(std::string_view body, const std::weak_ptr<ServerOwner>& owner,
                                          const ApiLog& log, MatchBudget& rule_checks) {
    try {
        return read_info_reply(body, owner, log, rule_checks);
    } catch (const RuleChecksTooCostly& spent) {
        if (spent.at_ceiling) {
            log.failure(
                "Checking the rules of the reply took more than %lld s of processor time; it stopped at "
                "property '%s' [INFO]",
                static_cast<long long>(kReplyRuleCheckCeiling.count()), spent.property_key.c_str());
        } else {
            log.failure("Checking the rules of the reply takes too long; it stopped at property '%s' [INFO]",
                        spent.property_key.c_str());
        }
        return InfoReply{.error = too_costly_rules_error()};
    } catch (const MatchingCancelled&) {
        return std::nullopt;
    }
}

// The update cycle retries this code as it retries corrupt data; the text says what was wrong, which is not the JSON.
ErrorPtr too_costly_rules_error() {
    return make_error(kErrorCorruptReply,
                      "The API server's reply was not taken: its rules take more matching work than one reply may, "
                      "so nothing of it was used and your servers stay as they were");
}

std::chrono::seconds shortest_update_interval(const Servers& servers) {
    int64_t shortest = 0;
    for (const auto& server : servers) {
        const int64_t interval = server->update_interval();
        if (interval != 0 && (shortest == 0 || interval < shortest)) shortest = interval;
    }
    return std::chrono::seconds(std::min<int64_t>(shortest, UINT32_MAX));
}
