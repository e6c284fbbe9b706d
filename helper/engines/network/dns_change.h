// Changes the adapters' DNS servers so that the change can always be undone. Sees Windows through two interfaces.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lumrel {

struct dns_setting {
    std::string adapter;               // its GUID
    std::vector<std::string> servers;  // those set by hand; none leaves the choice to DHCP

    bool operator==(const dns_setting&) const = default;
};

class dns_adapters {
public:
    virtual ~dns_adapters() = default;

    // Of the adapters that are up.
    virtual std::vector<dns_setting> read() = 0;
    virtual bool write(const dns_setting& setting) = 0;
};

// Where the user's own settings wait to be restored. An empty text is no record.
class dns_record {
public:
    virtual ~dns_record() = default;

    virtual std::string load() = 0;
    virtual bool store(const std::string& text) = 0;
};

// Returns how many adapters took the servers. Nothing is changed that could not be recorded.
int change_dns(dns_adapters& adapters, dns_record& record, std::span<const std::string> servers);

// What cannot be restored now stays in the record.
void restore_dns(dns_adapters& adapters, dns_record& record);

// Returns from how many adapters' lists it was removed.
int remove_dns_server(dns_adapters& adapters, std::string_view server);

}  // namespace lumrel
