// Windows' announcements of network changes. Each calls back on a thread of its own, and never after its end.
#pragma once

#include <functional>
#include <thread>
#include <vector>

#include "common/handle.h"

#include <iphlpapi.h>

// Interfaces, addresses and routes.
class IpChangeSource {
public:
    explicit IpChangeSource(std::function<void()> on_change);

private:
    template <typename Row>
    using Callback = void(WINAPI*)(void*, Row*, MIB_NOTIFICATION_TYPE);

    template <typename Row>
    void subscribe(DWORD(WINAPI* notify)(ADDRESS_FAMILY, Callback<Row>, void*, BOOLEAN, HANDLE*));

    const std::function<void()> on_change_;
    std::vector<common::Owner<HANDLE, CancelMibChangeNotify2>> subscriptions_;
};

// Registry keys and everything below them.
class RegistryChangeSource {
public:
    RegistryChangeSource(HKEY root, std::initializer_list<const wchar_t*> paths, std::function<void()> on_change);
    ~RegistryChangeSource();

private:
    void watch() const;

    const std::function<void()> on_change_;
    const common::Handle stop_;
    std::vector<common::RegistryKey> keys_;
    std::thread thread_;
};
