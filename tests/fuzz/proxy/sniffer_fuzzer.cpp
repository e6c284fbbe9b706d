// A client's first bytes: a name is one of them.
#include "proxy/socks/sniffer.h"

#include "common/text.h"
#include "tests/fuzz/proxy/entry.h"

void fuzz(std::string_view input) {
    for (const uint16_t port : {80, 443}) {
        require(common::contains(input, drovel::sniff_destination_host(input, port).value_or("")));
    }
}
