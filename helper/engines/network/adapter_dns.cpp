#include "helper/engines/network/adapter_dns.h"

#include "common/adapter_list.h"
#include "common/handle.h"
#include "common/registry.h"
#include "common/text.h"
#include "common/utf.h"
#include "helper/engines/network/wmi_dns.h"

namespace lumrel {
namespace {

// Unlike WMI, this value tells servers that were set by hand from those that came by DHCP.
constexpr const wchar_t* kServersValue = L"NameServer";

std::wstring settings_key(const std::string& adapter) {
    return LR"(SYSTEM\CurrentControlSet\Services\Tcpip\Parameters\Interfaces\)" + common::to_wide(adapter);
}

bool is_guid(std::string_view text) {
    return !text.empty() && text.find_first_not_of("{}-0123456789abcdefABCDEF") == std::string_view::npos;
}

}  // namespace

std::vector<dns_setting> adapter_dns::read() {
    std::vector<dns_setting> settings;
    for (const IP_ADAPTER_ADDRESSES* adapter : common::AdapterList(AF_INET, GAA_FLAG_SKIP_DNS_SERVER)) {
        if (adapter->OperStatus != IfOperStatusUp || adapter->IfType == IF_TYPE_SOFTWARE_LOOPBACK) continue;
        const std::string name = adapter->AdapterName;
        const std::string list = common::to_utf8(
            common::read_registry_string(HKEY_LOCAL_MACHINE, settings_key(name).c_str(), kServersValue).value_or(L""));
        const auto servers = common::words(list, ", ");
        settings.push_back({name, {servers.begin(), servers.end()}});
    }
    return settings;
}

bool adapter_dns::write(const dns_setting& setting) {
    if (!is_guid(setting.adapter)) return false;
    if (wmi_set_dns_servers(setting)) return true;

    // WMI refuses an adapter that is down, and is broken altogether on some computers.
    const std::wstring path = settings_key(setting.adapter);
    common::RegistryKey key;
    return RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_QUERY_VALUE, key.put()) == ERROR_SUCCESS &&
           common::write_registry_string(HKEY_LOCAL_MACHINE, path.c_str(), kServersValue,
                                         common::to_wide(common::join(setting.servers, ","))) == ERROR_SUCCESS;
}

}  // namespace lumrel
