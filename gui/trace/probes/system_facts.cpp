#include "gui/trace/probes/system_facts.h"

#include "common/format.h"
#include "common/handle.h"
#include "common/registry.h"
#include "common/utf.h"

namespace trace {
namespace {

constexpr wchar_t kVersionKey[] = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
constexpr wchar_t kBiosKey[] = L"HARDWARE\\DESCRIPTION\\System\\BIOS";

// Empty for a value that is missing, or too long for a header line.
std::string registry_text(const wchar_t* key, const wchar_t* name) {
    constexpr size_t kLongest = 255;
    const auto text = common::read_registry_string(HKEY_LOCAL_MACHINE, key, name);
    return text && text->size() <= kLongest ? common::to_utf8(*text) : "";
}

}  // namespace

std::string windows_version_text() {
    // Unlike GetVersionEx, this tells the true version whatever the program's manifest says.
    LONG(WINAPI * get_version)(OSVERSIONINFOW*) = nullptr;
    OSVERSIONINFOW version{.dwOSVersionInfoSize = sizeof version};
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    if (!ntdll || !common::load_function(ntdll, "RtlGetVersion", get_version) || get_version(&version) != 0) {
        return "Windows";
    }
    std::string text =
        common::format("Windows %lu.%lu.%lu", version.dwMajorVersion, version.dwMinorVersion, version.dwBuildNumber);
    if (const DWORD revision = common::read_registry_dword(HKEY_LOCAL_MACHINE, kVersionKey, L"UBR").value_or(0)) {
        text += "." + std::to_string(revision);
    }
    const std::string release = registry_text(kVersionKey, L"DisplayVersion");
    return release.empty() ? text : text + " (" + release + ")";
}

std::string machine_model() {
    const std::string maker = registry_text(kBiosKey, L"SystemManufacturer");
    const std::string product = registry_text(kBiosKey, L"SystemProductName");
    if (maker.empty() && product.empty()) return "unknown model";
    return maker + (maker.empty() || product.empty() ? "" : " ") + product;
}

}  // namespace trace
