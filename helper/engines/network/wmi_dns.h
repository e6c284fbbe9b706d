// Sets an adapter's DNS servers through WMI's Win32_NetworkAdapterConfiguration.
#pragma once

#include "helper/engines/network/dns_change.h"

namespace lumrel {

// The adapter's GUID goes into a query as it is. A failure is logged.
bool wmi_set_dns_servers(const dns_setting& setting);

}  // namespace lumrel
