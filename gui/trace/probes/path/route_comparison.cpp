#include "gui/trace/probes/path/route_comparison.h"

#include <algorithm>

#include "common/text.h"
#include "gui/trace/text/figures.h"

namespace trace {
namespace {

using kind = route_verdict::kind;

route_verdict judge(const known_route& route, const known_route& primary) {
    const int hop = divergence_ttl(route, primary, kHighestTtl, false);
    const int nearer_end = std::min(route.destination_hop, primary.destination_hop);
    if (nearer_end > 0 && hop >= nearer_end) return {kind::same};
    const std::string& own = route.hop_names[hop];
    const std::string& primarys = primary.hop_names[hop];
    return !own.empty() && !primarys.empty() && own != primarys ? route_verdict{kind::leaves, hop} : route_verdict{};
}

std::vector<std::string> addresses_with(route_verdict verdict, std::span<const path_target> targets, int primary) {
    std::vector<std::string> texts;
    for (const path_target& target : targets) {
        if (&target != &targets[primary] && target.verdict == verdict) texts.push_back(target.text);
    }
    return texts;
}

std::string listed(const std::vector<std::string>& addresses) {
    return " (" + common::join(addresses, ", ") + ")";
}

}  // namespace

void compare_route(path_target& target, const path_target& primary) {
    if (target.verdict.relation != kind::unknown) return;
    if (target.address.is_v6 != primary.address.is_v6) {
        target.verdict = {kind::other_family};
        return;
    }
    const route_verdict seen = judge(target.route, primary.route);
    if (seen == target.candidate) target.verdict = seen;
    target.candidate = seen;
}

bool awaits_route_verdict(std::span<const path_target> targets, int primary) {
    return std::ranges::any_of(targets, [&](const path_target& target) {
        return &target != &targets[primary] && target.verdict.relation == kind::unknown &&
               (target.answered || target.highest_answered_hop > 0);
    });
}

std::string routes_text(std::span<const path_target> targets, int primary) {
    std::vector<std::string> items;
    for (int hop = 1; hop <= kHighestTtl; ++hop) {
        const auto leaving = addresses_with({kind::leaves, hop}, targets, primary);
        if (leaving.empty()) continue;
        const std::string subject = items.empty() ? count_text(leaving.size(), " leaves", " leave") + " the primary's"
                                                  : std::to_string(leaving.size());
        items.push_back(subject + " at hop " + std::to_string(hop) + listed(leaving));
    }
    if (const auto same = addresses_with({kind::same}, targets, primary); !same.empty()) {
        items.push_back(count_text(same.size(), " takes", " take") + " the same route");
    }
    if (const auto other = addresses_with({kind::other_family}, targets, primary); !other.empty()) {
        const char* family = targets[primary].address.is_v6 ? "IPv4" : "IPv6";
        items.push_back(count_text(other.size(), " is ", " are ") + family + listed(other));
    }
    if (const auto unknown = addresses_with({}, targets, primary); !unknown.empty() && !items.empty()) {
        items.push_back(std::to_string(unknown.size()) + " not known");
    }
    return common::join(items, ", ");
}

}  // namespace trace
