// The IPv4 DNS servers of Windows' adapters.
#pragma once

#include "helper/engines/network/dns_change.h"

namespace lumrel {

class adapter_dns : public dns_adapters {
public:
    std::vector<dns_setting> read() override;
    bool write(const dns_setting& setting) override;
};

}  // namespace lumrel
