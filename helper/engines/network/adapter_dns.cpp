#include "helper/engines/network/adapter_dns.h"

#include "common/adapter_list.h"
#include "common/handle.h"
#include "common/registry.h"
#include "common/text.h"
#include "common/utf.h"
#include "helper/engines/network/dns_client.h"
#include "helper/engines/network/wmi_dns.h"
#include "helper/service/library/log.h"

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
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_QUERY_VALUE, key.put()) != ERROR_SUCCESS) return false;
    const std::wstring before =
        common::read_registry_string(HKEY_LOCAL_MACHINE, path.c_str(), kServersValue).value_or(L"");
    const auto set_value = [&path](const std::wstring& servers) {
        return common::write_registry_string(HKEY_LOCAL_MACHINE, path.c_str(), kServersValue, servers) == ERROR_SUCCESS;
    };
    if (!set_value(common::to_wide(common::join(setting.servers, ",")))) return false;
    if (tell_dns_client()) return true;

    // A value that nothing reads yet would count as set, and as the user's own at the next change.
    lumrel_log(kOrdinary, "Could not tell the DNS client about the servers of adapter %s: %lu", setting.adapter.c_str(),
               GetLastError());
    set_value(before);
    return false;
}

}  // namespace lumrel
