#include "helper/engines/network/tunnel_devices.h"

#include "common/win32.h"

#include <cfgmgr32.h>
#include <devguid.h>
#include <setupapi.h>

#include "common/handle.h"
#include "common/registry.h"
#include "common/utf.h"
#include "helper/service/library/log.h"
#include "ipc/connection_file.h"

namespace lumrel {
namespace {

using device_list = common::BasicOwner<HDEVINFO, SetupDiDestroyDeviceInfoList, common::HandleTraits>;

constexpr std::string_view kOpenVpnAdapterName = "Lumrel OpenVPN";

// The name under "Network Connections"; empty when the device has none.
std::string connection_name(HDEVINFO devices, SP_DEVINFO_DATA& device) {
    HKEY opened = SetupDiOpenDevRegKey(devices, &device, DICS_FLAG_GLOBAL, 0, DIREG_DRV, KEY_QUERY_VALUE);
    if (opened == INVALID_HANDLE_VALUE) return "";
    const common::RegistryKey driver(opened);
    const std::wstring path = LR"(SYSTEM\CurrentControlSet\Control\Network\{4D36E972-E325-11CE-BFC1-08002BE10318}\)" +
                              common::read_registry_string(driver.get(), L"", L"NetCfgInstanceId").value_or(L"") +
                              L"\\Connection";
    return common::to_utf8(common::read_registry_string(HKEY_LOCAL_MACHINE, path.c_str(), L"Name").value_or(L""));
}

}  // namespace

void remove_leftover_tunnel_devices() {
    const device_list devices(SetupDiGetClassDevsW(&GUID_DEVCLASS_NET, L"SWD\\Wintun", nullptr, 0));
    SP_DEVINFO_DATA device{.cbSize = sizeof device};
    for (DWORD index = 0; devices && SetupDiEnumDeviceInfo(devices.get(), index, &device); ++index) {
        const std::string name = connection_name(devices.get(), device);
        if (!name.starts_with(ipc::kTunAdapterName) && !name.starts_with(kOpenVpnAdapterName)) continue;
        if (const CONFIGRET result = CM_Uninstall_DevNode(device.DevInst, 0); result == CR_SUCCESS) {
            lumrel_log(kOrdinary, "Removed the left-over adapter '%s'", name.c_str());
        } else {
            lumrel_log(kOrdinary, "Failed to remove the left-over adapter '%s': %lu", name.c_str(), result);
        }
    }
}

}  // namespace lumrel
