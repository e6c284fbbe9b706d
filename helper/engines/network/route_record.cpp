#include "helper/engines/network/route_record.h"

#include <algorithm>

#include "common/text.h"

namespace lumrel {
namespace {

constexpr std::string_view kAdded = "added";
constexpr std::string_view kDefault = "default";

// Older versions wrote the first five words alone.
constexpr size_t kWordsWithoutLifetimes = 5;
constexpr size_t kWordsWithLifetimes = 8;

std::string lines_of(std::string_view label, route_table routes) {
    std::string text;
    for (const route& each : routes) {
        const std::string words[] = {std::string(label),
                                     std::to_string(each.interface_luid),
                                     each.destination.text(),
                                     each.next_hop.text(),
                                     std::to_string(each.metric),
                                     std::to_string(each.lifetimes.valid),
                                     std::to_string(each.lifetimes.preferred),
                                     std::to_string(each.read_at.time_since_epoch().count())};
        text += common::join(words, " ") + "\n";
    }
    return text;
}

std::optional<route> parse_route(const std::vector<std::string_view>& words) {
    if (words.size() != kWordsWithoutLifetimes && words.size() != kWordsWithLifetimes) return std::nullopt;
    const auto luid = common::parse_integer<uint64_t>(words[1]);
    const auto destination = common::IpRange::parse(words[2]);
    const auto next_hop = common::IpAddress::parse(words[3]);
    const auto metric = common::parse_integer<uint32_t>(words[4]);
    if (!luid || !destination || !next_hop || !metric) return std::nullopt;
    route parsed{*luid, *destination, *next_hop, *metric};
    if (words.size() == kWordsWithoutLifetimes) return parsed;

    const auto valid = common::parse_integer<uint32_t>(words[5]);
    const auto preferred = common::parse_integer<uint32_t>(words[6]);
    const auto read_at = common::parse_integer<int64_t>(words[7]);
    if (!valid || !preferred || !read_at) return std::nullopt;
    parsed.lifetimes = {.valid = *valid, .preferred = *preferred};
    parsed.read_at = std::chrono::sys_seconds(std::chrono::seconds(*read_at));
    return parsed;
}

template <typename Test>
std::vector<route> routes_where(route_table routes, Test test) {
    std::vector<route> chosen;
    std::ranges::copy_if(routes, std::back_inserter(chosen), test);
    return chosen;
}

}  // namespace

std::string network_record_text(const network_record& record) {
    return lines_of(kAdded, record.added) + lines_of(kDefault, record.defaults);
}

network_record parse_network_record(std::string_view text) {
    network_record record;
    for (const std::string_view line : common::split(text, '\n')) {
        const auto words = common::words(line);
        const auto parsed = parse_route(words);
        if (parsed && words[0] == kAdded) record.added.push_back(*parsed);
        if (parsed && words[0] == kDefault) record.defaults.push_back(*parsed);
    }
    return record;
}

bool is_catch_all(const route& candidate) {
    return candidate.destination.prefix_length <= 1;
}

std::vector<route> default_routes(route_table table) {
    return routes_where(table, [](const route& each) { return each.destination.prefix_length == 0; });
}

bool depends_on_catch_all(const common::IpRange& range, route_table table) {
    const auto serves_range = [&range](const route& each) {
        return each.destination == range || (!is_catch_all(each) && each.destination.contains(range));
    };
    return !range.address.is_loopback() && std::ranges::none_of(table, serves_range);
}

std::vector<route> new_host_routes(std::span<const common::IpRange> hosts, route_table before, route_table table) {
    return routes_where(table, [hosts, before](const route& each) {
        return std::ranges::find(hosts, each.destination) != hosts.end() &&
               std::ranges::find(before, each) == before.end();
    });
}

std::vector<route> missing_routes(route_table wanted, route_table table) {
    return routes_where(wanted, [table](const route& each) {
        return std::ranges::find(table, each.destination, &route::destination) == table.end();
    });
}

std::vector<route> lost_default_routes(const network_record& record, route_table table) {
    return routes_where(record.defaults, [table](const route& lost) {
        const auto own =
            routes_where(table, [&lost](const route& each) { return each.interface_luid == lost.interface_luid; });
        const auto reaches_gateway = [&lost](const route& each) {
            return each.next_hop.is_unspecified() &&
                   (lost.next_hop.is_unspecified() || each.destination.contains(lost.next_hop));
        };
        return std::ranges::find(own, lost.destination, &route::destination) == own.end() &&
               std::ranges::any_of(own, reaches_gateway);
    });
}

std::optional<route> route_to_put_back(const route& recorded, std::chrono::sys_seconds now) {
    const auto lifetimes = common::remaining_lifetimes(recorded.lifetimes, now - recorded.read_at);
    if (!lifetimes) return std::nullopt;
    route put_back = recorded;
    put_back.lifetimes = *lifetimes;
    return put_back;
}

}  // namespace lumrel
