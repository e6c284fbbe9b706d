#include "gui/trace/probes/wifi.h"

#include "common/handle.h"

#include <iphlpapi.h>
#include <wlanapi.h>

#include "common/format.h"
#include "common/scope_exit.h"

namespace trace {
namespace {

// Loaded at run time, because editions of Windows without Wi-Fi support lack the library.
struct wlan_library {
    decltype(WlanOpenHandle)* open_handle;
    decltype(WlanCloseHandle)* close_handle;
    decltype(WlanQueryInterface)* query_interface;
    decltype(WlanFreeMemory)* free_memory;
};

std::optional<wlan_library> load_wlan_library() {
    const HMODULE module = LoadLibraryExW(L"wlanapi.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    wlan_library wlan{};
    const bool complete = module && common::load_function(module, "WlanOpenHandle", wlan.open_handle) &&
                          common::load_function(module, "WlanCloseHandle", wlan.close_handle) &&
                          common::load_function(module, "WlanQueryInterface", wlan.query_interface) &&
                          common::load_function(module, "WlanFreeMemory", wlan.free_memory);
    return complete ? std::optional(wlan) : std::nullopt;
}

template <typename Value>
std::optional<Value> query(const wlan_library& wlan, HANDLE client, const GUID& adapter, DWORD opcode) {
    DWORD size = 0;
    void* data = nullptr;
    const auto asked = static_cast<WLAN_INTF_OPCODE>(opcode);
    if (wlan.query_interface(client, &adapter, asked, nullptr, &size, &data, nullptr) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    const common::ScopeExit release([&] { wlan.free_memory(data); });
    return size >= sizeof(Value) ? std::optional(*static_cast<const Value*>(data)) : std::nullopt;
}

std::optional<wifi_reading> read_link(const wlan_library& wlan, const GUID& adapter) {
    constexpr DWORD kClientVersion = 2;
    constexpr DWORD kCurrentConnection = 7, kChannelNumber = 8, kSignalStrength = 0x10000102;
    DWORD negotiated = 0;
    HANDLE client = nullptr;
    if (wlan.open_handle(kClientVersion, nullptr, &negotiated, &client) != ERROR_SUCCESS) return std::nullopt;
    const common::ScopeExit close([&] { wlan.close_handle(client, nullptr); });

    static_assert(sizeof(WLAN_CONNECTION_ATTRIBUTES) == 604);
    const auto connection = query<WLAN_CONNECTION_ATTRIBUTES>(wlan, client, adapter, kCurrentConnection);
    if (!connection || connection->isState != wlan_interface_state_connected) return std::nullopt;
    const WLAN_ASSOCIATION_ATTRIBUTES& link = connection->wlanAssociationAttributes;
    return wifi_reading{.phy_type = static_cast<uint32_t>(link.dot11PhyType),
                        .channel = query<ULONG>(wlan, client, adapter, kChannelNumber),
                        .signal_dbm = query<LONG>(wlan, client, adapter, kSignalStrength),
                        .quality_percent = link.wlanSignalQuality,
                        .transmit_kbps = link.ulTxRate,
                        .receive_kbps = link.ulRxRate};
}

const char* phy_name(uint32_t phy_type) {
    switch (phy_type) {
        case 4: return "802.11a";
        case 5: return "802.11b";
        case 6: return "802.11g";
        case 7: return "802.11n";
        case 8: return "802.11ac";
        case 10: return "802.11ax";
        case 11: return "802.11be";
        default: return "other";
    }
}

}  // namespace

std::string wifi_reading_text(const wifi_reading& reading) {
    std::string text = common::format("PHY Mode: %s", phy_name(reading.phy_type));
    if (reading.channel) text += common::format(", Channel: %lu", *reading.channel);
    if (reading.signal_dbm) text += common::format(", Signal: %ld dBm", *reading.signal_dbm);
    return text + common::format(", Quality: %lu%%, Transmit Rate: %lu Mbps, Receive Rate: %lu Mbps",
                                 reading.quality_percent, reading.transmit_kbps / 1000, reading.receive_kbps / 1000);
}

std::string wifi_text(uint64_t luid) {
    const NET_LUID interface_luid{.Value = luid};
    GUID adapter{};
    if (luid == 0 || ConvertInterfaceLuidToGuid(&interface_luid, &adapter) != NO_ERROR) return "";
    static const std::optional<wlan_library> wlan = load_wlan_library();
    const auto reading = wlan ? read_link(*wlan, adapter) : std::nullopt;
    return reading ? wifi_reading_text(*reading) : "";
}

}  // namespace trace
