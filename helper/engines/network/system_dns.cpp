#include "helper/engines/network/system_dns.h"

#include <algorithm>

#include "helper/engines/network/adapter_dns.h"
#include "helper/engines/network/dns_client.h"
#include "helper/engines/network/split_dns.h"
#include "helper/engines/network/uplink.h"
#include "helper/service/library/library.h"
#include "helper/service/library/log.h"
#include "ipc/connection_file.h"

namespace lumrel {
namespace {

class old_dns_file : public dns_record {
public:
    std::string load() override { return read_saved_state(path_).value_or(""); }

    // Never half-written: the entries of adapters that have been changed exist nowhere else.
    bool store(const std::string& text) override {
        if (text.empty()) return lumrel_unlink(path_);
        return lumrel_replace_file(path_, text, file_readers::all_users);
    }

private:
    std::string path_ = tmp_path(ipc::kOldDnsFile);
};

// WMI takes no others.
std::vector<std::string> ipv4_servers(std::span<const std::string> servers) {
    std::vector<std::string> kept;
    std::ranges::copy_if(servers, std::back_inserter(kept), [](const std::string& server) {
        const auto address = common::IpAddress::parse(server);
        return address && !address->is_v6;
    });
    return kept;
}

}  // namespace

bool set_dns_servers(const lumrel_config& config, std::span<const std::string> servers) {
    revert_dns();
    const auto way_out = find_uplink(config);  // while it still has the local network's servers

    adapter_dns adapters;
    old_dns_file record;
    const std::vector<std::string> usable = ipv4_servers(servers);
    if (usable.empty() || change_dns(adapters, record, usable) == 0) {
        lumrel_log(kOrdinary, "No adapter took the DNS servers; keeping system DNS");
    } else {
        set_split_dns(split_dns_owner::dns_servers,
                      dns_only_rules(config, way_out ? way_out->dns_servers : config.bypass_dns));
    }
    flush_dns_cache();
    return true;
}

bool revert_dns() {
    adapter_dns adapters;
    old_dns_file record;
    restore_dns(adapters, record);
    remove_split_dns(split_dns_owner::dns_servers);
    flush_dns_cache();
    return true;
}

}  // namespace lumrel
