// Queries of clients and answers of servers.
#include "proxy/dns/doh.h"
#include "proxy/dns/message.h"
#include "tests/fuzz/proxy/entry.h"

using namespace drovel;

void fuzz(std::string_view input) {
    require(size_of_whole_dns_frames(input) <= input.size());
    dns_answer_addresses(input, kDnsTypeA);
    dns_answer_addresses(parse_doh_response(input).answer.value_or(input), kDnsTypeAaaa);
    if (const auto query = dns_message_parse(input)) {
        is_local_reverse_lookup(query->name());
        const auto reply = dns_reply_build(*query, kDnsNoSuchDomain);
        require(!reply || (reply->size() <= 512 && reply->starts_with(input.substr(0, 2))));
    }
}
