#include "common/ip_address.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "common/format.h"
#include "common/text.h"

namespace common {
namespace {

constexpr size_t kLongestText = 45;
constexpr int kGroups = 8;

std::optional<IpAddress> parse_v4(std::string_view text) {
    const auto pieces = split(text, '.');
    if (pieces.size() != 4) return std::nullopt;
    IpAddress address;
    for (size_t index = 0; index < pieces.size(); ++index) {
        const auto byte = parse_integer<uint8_t>(pieces[index]);
        if (!byte || (pieces[index].size() > 1 && pieces[index].front() == '0')) return std::nullopt;
        address.bytes[index] = *byte;
    }
    return address;
}

// The bytes of the groups on one side of "::". Only the address's very end may be written as IPv4.
std::optional<std::vector<uint8_t>> parse_groups(std::string_view text, bool ends_address) {
    std::vector<uint8_t> bytes;
    if (text.empty()) return bytes;
    const auto groups = split(text, ':');
    for (const std::string_view& group : groups) {
        if (const auto value = parse_integer<uint16_t>(group, 16); value && group.size() <= 4) {
            bytes.push_back(static_cast<uint8_t>(*value >> 8));
            bytes.push_back(static_cast<uint8_t>(*value));
        } else if (const auto tail = parse_v4(group); tail && ends_address && &group == &groups.back()) {
            for (size_t index = 0; index < tail->size(); ++index) bytes.push_back(tail->bytes[index]);
        } else {
            return std::nullopt;
        }
    }
    return bytes;
}

std::optional<IpAddress> parse_v6(std::string_view text) {
    const size_t gap = text.find("::");
    const bool has_gap = gap != std::string_view::npos;
    const auto head = parse_groups(text.substr(0, gap), !has_gap);
    const auto tail = parse_groups(has_gap ? text.substr(gap + 2) : "", true);
    if (!head || !tail) return std::nullopt;

    IpAddress address{.is_v6 = true};
    const size_t given = head->size() + tail->size();
    if (has_gap ? given >= address.size() : given != address.size()) return std::nullopt;
    std::ranges::copy(*head, address.bytes.begin());
    std::ranges::copy_backward(*tail, address.bytes.end());
    return address;
}

std::string v4_text(const uint8_t* bytes) {
    return format("%d.%d.%d.%d", bytes[0], bytes[1], bytes[2], bytes[3]);
}

std::string v6_text(const std::array<uint8_t, 16>& bytes) {
    const auto group = [&](int index) { return bytes[2 * index] << 8 | bytes[2 * index + 1]; };
    int gap = -1;
    int gap_length = 1;
    for (int index = 0, run = 0; index < kGroups; ++index) {
        run = group(index) == 0 ? run + 1 : 0;
        if (run > gap_length) {
            gap = index - run + 1;
            gap_length = run;
        }
    }
    if (gap == 0 && gap_length == 5 && group(5) == 0xFFFF) return "::ffff:" + v4_text(&bytes[12]);

    std::string text;
    for (int index = 0; index < kGroups; ++index) {
        if (index == gap) {
            text += "::";
            index += gap_length - 1;
        } else {
            text += format(text.empty() || text.back() == ':' ? "%x" : ":%x", group(index));
        }
    }
    return text;
}

}  // namespace

IpAddress IpAddress::v4(const void* four_bytes) {
    IpAddress address;
    std::memcpy(address.bytes.data(), four_bytes, 4);
    return address;
}

IpAddress IpAddress::v6(const void* sixteen_bytes) {
    IpAddress address{.is_v6 = true};
    std::memcpy(address.bytes.data(), sixteen_bytes, 16);
    return address;
}

std::optional<IpAddress> IpAddress::parse(std::string_view text) {
    if (text.size() > kLongestText) return std::nullopt;
    return contains(text, ":") ? parse_v6(text) : parse_v4(text);
}

bool IpAddress::is_loopback() const {
    return is_v6 ? masked(127).is_unspecified() && bytes.back() == 1 : bytes.front() == 127;
}

IpAddress IpAddress::masked(int prefix_length) const {
    IpAddress network = *this;
    for (uint8_t& byte : network.bytes) {
        byte &= static_cast<uint8_t>(0xFF00 >> std::clamp(prefix_length, 0, 8));
        prefix_length -= 8;
    }
    return network;
}

bool IpAddress::is_in(const IpAddress& network, int prefix_length) const {
    return masked(prefix_length) == network.masked(prefix_length);
}

std::string IpAddress::text() const {
    return is_v6 ? v6_text(bytes) : v4_text(bytes.data());
}

}  // namespace common
