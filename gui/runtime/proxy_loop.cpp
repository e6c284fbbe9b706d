#include "gui/runtime/proxy_loop.h"

#include <algorithm>

#include "common/text.h"

namespace {

using common::IpAddress;
constexpr size_t npos = std::string_view::npos;

constexpr size_t kMaxLocalAddresses = 64;
constexpr size_t kMaxServerAddresses = 256;
constexpr int64_t kBurstSpanMs = 10'000;

constexpr size_t kLongestToken = 299;
constexpr size_t kLongestSource = 63;
constexpr size_t kLongestHost = 255;
constexpr size_t kLongestTag = 127;

bool is_listed(const std::vector<IpAddress>& table, const IpAddress& address) {
    return std::ranges::find(table, address) != table.end();
}

bool address_table_add(std::vector<IpAddress>& table, size_t capacity, std::string_view text) {
    const std::optional<IpAddress> address = parse_ip_literal(text);
    if (!address || table.size() >= capacity || is_listed(table, *address)) return false;
    table.push_back(*address);
    return true;
}

// The text between the first "[" and the "]" after it.
std::optional<std::string_view> bracketed(std::string_view text) {
    const size_t open = text.find('[');
    const size_t close = text.find(']', open);
    if (close == npos) return std::nullopt;
    return text.substr(open + 1, close - open - 1);
}

bool skip_to_source(std::string_view& line) {
    constexpr std::string_view kInnerFrom = " from ";
    if (common::consume(line, "from ")) return true;
    const size_t position = line.find(kInnerFrom);
    if (position != npos) line.remove_prefix(position + kInnerFrom.size());
    return position != npos;
}

// Takes the next word off the line and returns it without its scheme.
std::optional<std::string_view> take_endpoint(std::string_view& line) {
    std::string_view token = line.substr(0, line.find_first_of(" \t\r\n"));
    if (token.empty() || token.size() > kLongestToken) return std::nullopt;
    line.remove_prefix(token.size());
    if (!common::consume(token, "tcp:") && !common::consume(token, "udp:")) common::consume(token, "//");
    return token;
}

bool read_destination(std::string_view text, AccessLogEntry& entry) {
    const size_t colon = text.rfind(':');
    if (colon == npos) return false;
    std::string_view host = text.substr(0, colon);
    if (common::consume(host, "[")) {
        if (host.empty() || host.find(']') != host.size() - 1) return false;
        host.remove_suffix(1);
    }
    const std::optional<uint16_t> port = common::parse_integer<uint16_t>(text.substr(colon + 1));
    if (host.empty() || host.size() > kLongestHost || !port) return false;
    entry.destination_host = host;
    entry.destination_port = *port;
    return true;
}

}  // namespace

std::optional<IpAddress> parse_ip_literal(std::string_view text) {
    if (text.starts_with('[')) {
        text = bracketed(text).value_or("");
    } else if (std::ranges::count(text, ':') == 1) {
        text = text.substr(0, text.find(':'));
    }
    constexpr IpAddress kMappedNetwork = {true, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF}};
    const std::optional<IpAddress> address = IpAddress::parse(text);
    return address && address->is_in(kMappedNetwork, 96) ? IpAddress::v4(&address->bytes[12]) : address;
}

std::optional<AccessLogEntry> parse_xray_access_line(std::string_view line) {
    if (!skip_to_source(line)) return std::nullopt;
    const std::optional<std::string_view> source = take_endpoint(line);
    if (!source || source->size() > kLongestSource || !common::consume(line, " accepted ")) return std::nullopt;

    AccessLogEntry entry{.source = std::string(*source)};
    const std::optional<std::string_view> destination = take_endpoint(line);
    if (!destination || !read_destination(*destination, entry)) return std::nullopt;
    if (const auto tag = bracketed(line); tag && tag->size() <= kLongestTag) entry.tag = *tag;
    return entry;
}

void proxy_loop_reset(ProxyLoopState& state) {
    state = {};
}

bool proxy_loop_add_local_address(ProxyLoopState& state, std::string_view text) {
    return address_table_add(state.local_addresses, kMaxLocalAddresses, text);
}

bool proxy_loop_add_server_address(ProxyLoopState& state, std::string_view text) {
    return address_table_add(state.server_addresses, kMaxServerAddresses, text);
}

bool proxy_loop_is_local_address(const ProxyLoopState& state, std::string_view text) {
    const std::optional<IpAddress> address = parse_ip_literal(text);
    return address && (address->is_loopback() || is_listed(state.local_addresses, *address));
}

bool proxy_loop_is_server_address(const ProxyLoopState& state, std::string_view text) {
    const std::optional<IpAddress> address = parse_ip_literal(text);
    return address && is_listed(state.server_addresses, *address);
}

bool proxy_loop_is_loop_entry(const ProxyLoopState& state, const AccessLogEntry& entry) {
    return proxy_loop_is_server_address(state, entry.destination_host) &&
           proxy_loop_is_local_address(state, entry.source);
}

bool proxy_loop_note_request(ProxyLoopState& state, int64_t ticks_ms) {
    ++state.loop_requests;
    if (!state.requests.note(ticks_ms, kBurstSpanMs) || state.reported) return false;
    state.reported = true;
    return true;
}
