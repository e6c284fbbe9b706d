#include "helper/engines/network/wmi_dns.h"

#include "common/win32.h"

#include <wbemidl.h>
#include <wrl/client.h>

#include "common/owner.h"
#include "common/scope_exit.h"
#include "common/utf.h"
#include "helper/engines/error.h"
#include "helper/service/library/log.h"

namespace lumrel {
namespace {

using Microsoft::WRL::ComPtr;

constexpr const wchar_t* kClass = L"Win32_NetworkAdapterConfiguration";
constexpr const wchar_t* kMethod = L"SetDNSServerSearchOrder";
constexpr LONG kQueryLimitMs = 5000;
constexpr LONG kDoneButRestartNeeded = 1;

struct variant : VARIANT {
    variant() { VariantInit(this); }
    variant(const variant&) = delete;
    variant& operator=(const variant&) = delete;
    ~variant() { VariantClear(this); }
};

common::Owner<BSTR, SysFreeString> bstr(const std::wstring& text) {
    return common::Owner<BSTR, SysFreeString>(SysAllocString(text.c_str()));
}

void check(HRESULT result, const char* step) {
    if (FAILED(result)) give_up("%s failed: 0x%08lX", step, static_cast<unsigned long>(result));
}

ComPtr<IWbemServices> connect_to_wmi() {
    ComPtr<IWbemLocator> locator;
    check(CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER, IID_IWbemLocator, &locator),
          "CoCreateInstance");
    ComPtr<IWbemServices> services;
    check(locator->ConnectServer(bstr(L"ROOT\\CIMV2").get(), nullptr, nullptr, nullptr, WBEM_FLAG_CONNECT_USE_MAX_WAIT,
                                 nullptr, nullptr, &services),
          "ConnectServer");
    check(CoSetProxyBlanket(services.Get(), RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE, nullptr, RPC_C_AUTHN_LEVEL_CALL,
                            RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE),
          "CoSetProxyBlanket");
    return services;
}

std::wstring adapter_path(IWbemServices& services, const std::string& guid) {
    const std::wstring query =
        std::wstring(L"SELECT * FROM ") + kClass + L" WHERE SettingID='" + common::to_wide(guid) + L"'";
    ComPtr<IEnumWbemClassObject> matches;
    check(services.ExecQuery(bstr(L"WQL").get(), bstr(query).get(),
                             WBEM_FLAG_FORWARD_ONLY | WBEM_FLAG_RETURN_IMMEDIATELY, nullptr, &matches),
          "ExecQuery");
    ComPtr<IWbemClassObject> adapter;
    ULONG count = 0;
    check(matches->Next(kQueryLimitMs, 1, &adapter, &count), "Next");
    variant path;
    if (count == 0 || FAILED(adapter->Get(L"__PATH", 0, &path, nullptr, nullptr)) || path.vt != VT_BSTR) {
        give_up("the adapter is not known");
    }
    return path.bstrVal;
}

// Without a list the adapter goes back to DHCP.
ComPtr<IWbemClassObject> method_arguments(IWbemServices& services, std::span<const std::string> servers) {
    ComPtr<IWbemClassObject> definition;
    check(services.GetObjectW(bstr(kClass).get(), 0, nullptr, &definition, nullptr), "GetObject");
    ComPtr<IWbemClassObject> signature;
    check(definition->GetMethod(kMethod, 0, &signature, nullptr), "GetMethod");
    ComPtr<IWbemClassObject> arguments;
    check(signature ? signature->SpawnInstance(0, &arguments) : E_POINTER, "SpawnInstance");
    if (servers.empty()) return arguments;

    variant list;
    list.vt = VT_ARRAY | VT_BSTR;
    list.parray = SafeArrayCreateVector(VT_BSTR, 0, static_cast<ULONG>(servers.size()));
    for (LONG index = 0; index < std::ssize(servers); ++index) {
        check(SafeArrayPutElement(list.parray, &index, bstr(common::to_wide(servers[index])).get()),
              "SafeArrayPutElement");
    }
    check(arguments->Put(L"DNSServerSearchOrder", 0, &list, 0), "Put");
    return arguments;
}

void set_search_order(const dns_setting& setting) {
    const ComPtr<IWbemServices> services = connect_to_wmi();
    const std::wstring path = adapter_path(*services.Get(), setting.adapter);
    const ComPtr<IWbemClassObject> arguments = method_arguments(*services.Get(), setting.servers);
    ComPtr<IWbemClassObject> results;
    check(services->ExecMethod(bstr(path).get(), bstr(kMethod).get(), 0, nullptr, arguments.Get(), &results, nullptr),
          "ExecMethod");
    variant outcome;
    check(results ? results->Get(L"ReturnValue", 0, &outcome, nullptr, nullptr) : E_POINTER, "Get");
    if (outcome.lVal != 0 && outcome.lVal != kDoneButRestartNeeded) give_up("the method answered %ld", outcome.lVal);
}

}  // namespace

bool wmi_set_dns_servers(const dns_setting& setting) {
    try {
        check(CoInitializeEx(nullptr, COINIT_MULTITHREADED), "CoInitializeEx");
        const common::ScopeExit leave_com([] { CoUninitialize(); });
        set_search_order(setting);
        return true;
    } catch (const engine_error& error) {
        lumrel_log(kOrdinary, "WMI did not set the DNS servers of adapter %s: %s", setting.adapter.c_str(),
                   error.what());
        return false;
    }
}

}  // namespace lumrel
