// The little that drovel reads and writes of DNS messages.
#pragma once

#include "proxy/net/address.h"

namespace drovel {

inline constexpr uint16_t kDnsTypeA = 1;
inline constexpr uint16_t kDnsTypePtr = 12;
inline constexpr uint16_t kDnsTypeAaaa = 28;
inline constexpr uint16_t kDnsClassInternet = 1;
inline constexpr uint16_t kDnsServerFailure = 2;
inline constexpr uint16_t kDnsNoSuchDomain = 3;

struct DnsQuestion {
    std::string name;
    uint16_t type = 0;
    uint16_t record_class = 0;
};

struct DnsQuery {
    uint16_t id = 0;
    std::vector<DnsQuestion> questions;  // at least one

    const std::string& name() const { return questions.front().name; }
};

// Nothing for a response, a message without a question, or a damaged one.
std::optional<DnsQuery> dns_message_parse(std::string_view bytes);

// These give nothing for a name that cannot be encoded. A reply echoes the questions and has no records.
std::optional<std::string> dns_reply_build(const DnsQuery& query, uint16_t response_code);
std::optional<std::string> dns_query_build(const DnsQuestion& question);

// The addresses among the answers that have this type; nothing for a damaged message.
std::optional<AddressList> dns_answer_addresses(std::string_view bytes, uint16_t type);

// Whether it is the in-addr.arpa or ip6.arpa name of a private, local or multicast address.
bool is_local_reverse_lookup(std::string_view name);

// Over TCP each message follows its length.
inline constexpr size_t kLargestDnsFrame = 2 + 65535;

std::string dns_frame(std::string_view message);
std::optional<std::string_view> first_dns_frame(std::string_view bytes);  // its message
size_t size_of_whole_dns_frames(std::string_view bytes);

}  // namespace drovel
