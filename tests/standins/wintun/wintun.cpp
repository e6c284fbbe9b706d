// Stands in for wintun.dll. An adapter is a named event, so other processes see it; the calls go to C:\wintun.log.
//
// The rig's OpenVPN makes a Linux device for the adapter, which Wine would show by the device's name. So each adapter
// is also a file in C:\wintun adapters\, named after the device it is to have and holding the adapter's name and its
// tunnel type, by which the IP Helper stand-in shows the device as Windows shows a Wintun adapter.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>

#include "common/handle.h"
#include "common/utf.h"

namespace {

const std::filesystem::path kAdapterFolder = L"C:\\wintun adapters";

void record(const std::wstring& call) {
    const common::Pointer<FILE, std::fclose> log(std::fopen("C:\\wintun.log", "a"));
    std::fprintf(log.get(), "%s\n", common::to_utf8(call).c_str());
}

std::wstring event_name(const wchar_t* adapter) {
    return std::wstring(L"Global\\wintun ") + adapter;
}

std::mutex devices_lock;
std::map<HANDLE, std::filesystem::path> devices;  // the files of the adapters that this process created

// Linux names its tunnel devices "tun0", "tun1" and on.
void add_device_file(HANDLE adapter, const wchar_t* name, const wchar_t* tunnel_type) {
    const std::lock_guard lock(devices_lock);
    std::filesystem::create_directories(kAdapterFolder);
    std::filesystem::path file;
    for (int number = 0; file.empty() || std::filesystem::exists(file); ++number)
        file = kAdapterFolder / ("tun" + std::to_string(number));
    std::ofstream(file) << common::to_utf8(name) << '\n' << common::to_utf8(tunnel_type) << '\n';
    devices[adapter] = file;
}

void remove_device_file(HANDLE adapter) {
    const std::lock_guard lock(devices_lock);
    if (const auto found = devices.find(adapter); found != devices.end()) {
        std::error_code ignored;
        std::filesystem::remove(found->second, ignored);
        devices.erase(found);
    }
}

}  // namespace

extern "C" {

__declspec(dllexport) HANDLE WintunCreateAdapter(const wchar_t* name, const wchar_t* tunnel_type, const GUID*) {
    record(std::wstring(L"create ") + name + L" as " + tunnel_type);
    HANDLE adapter = CreateEventW(nullptr, TRUE, FALSE, event_name(name).c_str());
    if (adapter) add_device_file(adapter, name, tunnel_type);
    return adapter;
}

__declspec(dllexport) HANDLE WintunOpenAdapter(const wchar_t* name) {
    return OpenEventW(SYNCHRONIZE, FALSE, event_name(name).c_str());
}

__declspec(dllexport) void WintunCloseAdapter(HANDLE adapter) {
    record(L"close");
    remove_device_file(adapter);
    CloseHandle(adapter);
}

__declspec(dllexport) BOOL WintunDeleteDriver() {
    record(L"delete driver");
    return TRUE;
}

}  // extern "C"
