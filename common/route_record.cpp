#include "common/route_record.h"

#include <utility>

#include "common/text.h"

namespace common {
namespace {

constexpr std::string_view kAdded = "added";
constexpr std::string_view kDefault = "default";
constexpr std::string_view kBoot = "boot";
// A line of its own, which older readers pass over as they pass over any line that is not a route's.
constexpr std::string_view kAddedAreOwn = "added-are-own";
// A line of two words, "defaults-of" and the holder, which older readers pass over too.
constexpr std::string_view kDefaultsOf = "defaults-of";
constexpr std::pair<DefaultsHolder, std::string_view> kHolders[] = {{DefaultsHolder::connection, "connection"},
                                                                    {DefaultsHolder::killswitch, "killswitch"}};

// Older versions wrote the first five words alone.
constexpr size_t kWordsWithoutLifetimes = 5;
constexpr size_t kWordsWithLifetimes = 8;

std::string line_of(std::string_view label, const RecordedRoute& route) {
    const std::string words[] = {std::string(label),
                                 std::to_string(route.interface_luid),
                                 route.destination.text(),
                                 route.next_hop.text(),
                                 std::to_string(route.metric),
                                 std::to_string(route.lifetimes.valid),
                                 std::to_string(route.lifetimes.preferred),
                                 std::to_string(route.read_at.time_since_epoch().count())};
    return join(words, " ") + "\n";
}

std::string lines_of(std::string_view label, const std::vector<RecordedRoute>& routes) {
    std::string text;
    for (const RecordedRoute& each : routes) text += line_of(label, each);
    return text;
}

std::optional<RecordedRoute> parse_route(const std::vector<std::string_view>& words) {
    if (words.size() != kWordsWithoutLifetimes && words.size() != kWordsWithLifetimes) return std::nullopt;
    const auto luid = parse_integer<uint64_t>(words[1]);
    const auto destination = IpRange::parse(words[2]);
    const auto next_hop = IpAddress::parse(words[3]);
    const auto metric = parse_integer<uint32_t>(words[4]);
    if (!luid || !destination || !next_hop || !metric) return std::nullopt;
    RecordedRoute parsed{*luid, *destination, *next_hop, *metric};
    if (words.size() == kWordsWithoutLifetimes) return parsed;

    const auto valid = parse_integer<uint32_t>(words[5]);
    const auto preferred = parse_integer<uint32_t>(words[6]);
    const auto read_at = parse_integer<int64_t>(words[7]);
    if (!valid || !preferred || !read_at) return std::nullopt;
    parsed.lifetimes = {.valid = *valid, .preferred = *preferred};
    parsed.read_at = std::chrono::sys_seconds(std::chrono::seconds(*read_at));
    return parsed;
}

std::string holder_line(DefaultsHolder holder) {
    for (const auto& [each, word] : kHolders) {
        if (each == holder) return std::string(kDefaultsOf) + " " + std::string(word) + "\n";
    }
    return "";
}

DefaultsHolder holder_of(std::string_view word) {
    for (const auto& [each, known] : kHolders) {
        if (known == word) return each;
    }
    return DefaultsHolder::unknown;
}

}  // namespace

std::chrono::sys_seconds RecordedRoute::expires_at() const {
    constexpr auto kNever = std::chrono::sys_seconds::max();
    const std::chrono::seconds valid(lifetimes.valid);
    // A record is read from a file: its time may be anything.
    if (lifetimes.is_immortal() || read_at > kNever - valid) return kNever;
    return read_at + valid;
}

std::string route_record_text(const RouteRecord& record) {
    const std::string own = record.added_are_own ? std::string(kAddedAreOwn) + "\n" : "";
    return boot_line(record.boot) + own + holder_line(record.defaults_holder) + lines_of(kAdded, record.added) +
           lines_of(kDefault, record.defaults);
}

std::string boot_line(std::string_view boot) {
    return boot.empty() ? "" : std::string(kBoot) + " " + std::string(boot) + "\n";
}

bool is_host_route(const RecordedRoute& route) {
    return route.destination == IpRange::of(route.destination.address);
}

std::string default_route_line(const RecordedRoute& route) {
    return line_of(kDefault, route);
}

RouteRecord parse_route_record(std::string_view text) {
    RouteRecord record;
    // Every line is written with its line feed: a last line without one was cut as it was written, and may read as a
    // route that was never there.
    text = text.substr(0, text.rfind('\n') + 1);
    for (const std::string_view line : split(text, '\n')) {
        const auto words = common::words(line);
        if (words.size() == 2 && words[0] == kBoot) record.boot = words[1];
        if (words.size() == 1 && words[0] == kAddedAreOwn) record.added_are_own = true;
        if (words.size() == 2 && words[0] == kDefaultsOf) record.defaults_holder = holder_of(words[1]);
        const auto parsed = parse_route(words);
        if (parsed && words[0] == kAdded) record.added.push_back(*parsed);
        if (parsed && words[0] == kDefault) record.defaults.push_back(*parsed);
    }
    return record;
}

}  // namespace common
