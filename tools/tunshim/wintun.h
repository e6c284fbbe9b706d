// The WinTun library, loaded at run time, and an adapter made with it.
#pragma once

#include <string>

#include "common/handle.h"

namespace tunshim {

inline constexpr wchar_t kAdapterBaseName[] = L"Lumrel OpenVPN";

struct Wintun {
    // Loads the copy in the program's own folder; returns a Windows error code.
    DWORD load();

    common::Module library;
    void*(WINAPI* create_adapter)(const wchar_t* name, const wchar_t* tunnel_type, const GUID* requested) = nullptr;
    void*(WINAPI* open_adapter)(const wchar_t* name) = nullptr;
    void(WINAPI* close_adapter)(void* adapter) = nullptr;
    BOOL(WINAPI* delete_driver)() = nullptr;
};

// Created under the first free name. It goes with this object, and so does the network profile that Windows gave it.
class Adapter {
public:
    explicit Adapter(const Wintun& wintun);
    Adapter(const Adapter&) = delete;
    Adapter& operator=(const Adapter&) = delete;
    ~Adapter();

    explicit operator bool() const { return handle_ != nullptr; }

private:
    const Wintun& wintun_;
    std::wstring name_;
    void* handle_;
};

}  // namespace tunshim
