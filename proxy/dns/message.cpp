#include "proxy/dns/message.h"

#include <algorithm>

#include "common/text.h"
#include "proxy/base/log.h"
#include "proxy/base/parsing.h"

namespace drovel {
namespace {

constexpr uint16_t kResponseFlag = 0x8000;
constexpr uint16_t kTruncatedFlag = 0x0200;
constexpr uint16_t kRecursionDesiredFlag = 0x0100;
constexpr size_t kRecordCountsSize = 6;
constexpr size_t kLongestName = 255;
constexpr size_t kLongestLabel = 63;
constexpr uint8_t kPointerBits = 0xC0;
constexpr size_t kLargestPlainReply = 512;

constexpr std::string_view kLocalRanges[] = {"192.168.0.0/16", "169.254.0.0/16", "127.0.0.0/8", "172.16.0.0/12",
                                             "10.0.0.0/8",     "100.64.0.0/10",  "224.0.0.0/3", "fe80::/10",
                                             "fc00::/7",       "fec0::/10",      "::1"};

std::optional<DnsQuestion> read_question(ByteReader& reader) {
    DnsQuestion question;
    while (const uint8_t length = reader.u8()) {
        question.name.append(question.name.empty() ? "" : ".").append(reader.bytes(length));
        if (question.name.size() > kLongestName) return std::nullopt;
    }
    question.type = reader.u16();
    question.record_class = reader.u16();
    if (reader.overrun()) return std::nullopt;
    return question;
}

void skip_name(ByteReader& reader) {
    while (const uint8_t length = reader.u8()) {
        const bool is_pointer = (length & kPointerBits) == kPointerBits;
        reader.bytes(is_pointer ? 1 : length);
        if (is_pointer) return;
    }
}

std::optional<std::string> build(uint16_t id, uint16_t flags, const std::vector<DnsQuestion>& questions) {
    std::string bytes = big_endian16(id) + big_endian16(flags) + big_endian16(questions.size());
    bytes.append(kRecordCountsSize, '\0');
    for (const DnsQuestion& question : questions) {
        if (question.name.size() > kLongestName) return std::nullopt;
        for (const std::string_view label : common::words(question.name, ".")) {
            if (label.size() > kLongestLabel) return std::nullopt;
            bytes.append(1, static_cast<char>(label.size())).append(label);
        }
        bytes += '\0' + big_endian16(question.type) + big_endian16(question.record_class);
    }
    return bytes;
}

// The address that the last `count` labels before the suffix spell backwards.
std::optional<IpAddress> reversed_address(std::string_view name, std::string_view suffix, size_t count,
                                          size_t per_group, char separator) {
    if (!name.ends_with(suffix)) return std::nullopt;
    const auto labels = common::split(name.substr(0, name.find(suffix)), '.');
    if (labels.size() < count) return std::nullopt;
    std::string text;
    for (size_t index = 0; index < count; ++index) {
        if (index != 0 && index % per_group == 0) text += separator;
        text += labels[labels.size() - 1 - index];
    }
    return IpAddress::parse(text);
}

}  // namespace

std::optional<DnsQuery> dns_message_parse(std::string_view bytes) {
    ByteReader reader(bytes);
    DnsQuery query{reader.u16()};
    const uint16_t flags = reader.u16();
    const uint16_t count = reader.u16();
    reader.bytes(kRecordCountsSize);
    if ((flags & kResponseFlag) || count == 0) return std::nullopt;
    while (query.questions.size() < count) {
        auto question = read_question(reader);
        if (!question) {
            log_about_peer(LOG_ERROR, nullptr, "DNS request cannot be parsed");
            return std::nullopt;
        }
        query.questions.push_back(std::move(*question));
    }
    return query;
}

std::optional<std::string> dns_reply_build(const DnsQuery& query, uint16_t response_code) {
    const uint16_t flags = kResponseFlag | response_code;
    auto reply = build(query.id, flags, query.questions);
    if (reply && reply->size() > kLargestPlainReply) {
        reply->replace(2, 2, big_endian16(flags | kTruncatedFlag)).resize(kLargestPlainReply);
    }
    return reply;
}

std::optional<std::string> dns_query_build(const DnsQuestion& question) {
    return build(0, kRecursionDesiredFlag, {question});
}

std::optional<AddressList> dns_answer_addresses(std::string_view bytes, uint16_t type) {
    ByteReader reader(bytes);
    reader.bytes(4);  // the id and the flags
    unsigned questions = reader.u16();
    unsigned answers = reader.u16();
    reader.bytes(4);  // the other two counts
    for (; questions != 0 && !reader.overrun(); --questions) {
        skip_name(reader);
        reader.bytes(4);  // the type and the class
    }
    AddressList addresses;
    for (; answers != 0 && !reader.overrun(); --answers) {
        skip_name(reader);
        const bool is_wanted = reader.u16() == type;
        reader.bytes(6);  // the class and the time to live
        const std::string_view data = reader.bytes(reader.u16());
        if (is_wanted && type == kDnsTypeA && data.size() == 4) addresses.push_back({IpAddress::v4(data.data())});
        if (is_wanted && type == kDnsTypeAaaa && data.size() == 16) addresses.push_back({IpAddress::v6(data.data())});
    }
    if (reader.overrun()) return std::nullopt;
    return addresses;
}

bool is_local_reverse_lookup(std::string_view name) {
    auto address = reversed_address(name, ".in-addr.arpa", 4, 1, '.');
    if (!address) address = reversed_address(name, ".ip6.arpa", 32, 4, ':');
    return address && std::ranges::any_of(kLocalRanges, [&](std::string_view range) {
               return address_range_contains(*address_range_parse(range), *address);
           });
}

std::string dns_frame(std::string_view message) {
    return big_endian16(message.size()).append(message);
}

std::optional<std::string_view> first_dns_frame(std::string_view bytes) {
    ByteReader reader(bytes);
    const std::string_view message = reader.bytes(reader.u16());
    if (reader.overrun()) return std::nullopt;
    return message;
}

size_t size_of_whole_dns_frames(std::string_view bytes) {
    size_t size = 0;
    while (const auto message = first_dns_frame(bytes.substr(size))) size += 2 + message->size();
    return size;
}

}  // namespace drovel
