// Stands in for wintun.dll. An adapter is a named event, so other processes see it; the calls go to C:\wintun.log.
#include <cstdio>

#include "common/handle.h"
#include "common/utf.h"

namespace {

void record(const std::wstring& call) {
    const common::Pointer<FILE, std::fclose> log(std::fopen("C:\\wintun.log", "a"));
    std::fprintf(log.get(), "%s\n", common::to_utf8(call).c_str());
}

std::wstring event_name(const wchar_t* adapter) {
    return std::wstring(L"Global\\wintun ") + adapter;
}

}  // namespace

extern "C" {

__declspec(dllexport) HANDLE WintunCreateAdapter(const wchar_t* name, const wchar_t* tunnel_type, const GUID*) {
    record(std::wstring(L"create ") + name + L" as " + tunnel_type);
    return CreateEventW(nullptr, TRUE, FALSE, event_name(name).c_str());
}

__declspec(dllexport) HANDLE WintunOpenAdapter(const wchar_t* name) {
    return OpenEventW(SYNCHRONIZE, FALSE, event_name(name).c_str());
}

__declspec(dllexport) void WintunCloseAdapter(HANDLE adapter) {
    record(L"close");
    CloseHandle(adapter);
}

__declspec(dllexport) BOOL WintunDeleteDriver() {
    record(L"delete driver");
    return TRUE;
}

}  // extern "C"
