#include "gui/connection/network/change_sources.h"

#include "gui/runtime/logger.h"

namespace {

common::Handle make_event() {
    return common::Handle(CreateEventW(nullptr, /*bManualReset=*/FALSE, /*bInitialState=*/FALSE, nullptr));
}

}  // namespace

IpChangeSource::IpChangeSource(std::function<void()> on_change) : on_change_(std::move(on_change)) {
    subscribe(NotifyIpInterfaceChange);
    subscribe(NotifyUnicastIpAddressChange);
    subscribe(NotifyRouteChange2);
}

template <typename Row>
void IpChangeSource::subscribe(DWORD(WINAPI* notify)(ADDRESS_FAMILY, Callback<Row>, void*, BOOLEAN, HANDLE*)) {
    const Callback<Row> changed = [](void* self, Row*, MIB_NOTIFICATION_TYPE) noexcept {
        static_cast<IpChangeSource*>(self)->on_change_();
    };
    if (const DWORD error = notify(AF_UNSPEC, changed, this, FALSE, subscriptions_.emplace_back().put())) {
        Logger::print(L"Network monitor: cannot subscribe to network changes: error %lu", error);
    }
}

RegistryChangeSource::RegistryChangeSource(HKEY root, std::initializer_list<const wchar_t*> paths,
                                           std::function<void()> on_change)
    : on_change_(std::move(on_change)), stop_(make_event()) {
    for (const wchar_t* path : paths) {
        common::RegistryKey key;
        if (const LSTATUS error = RegOpenKeyExW(root, path, 0, KEY_NOTIFY, key.put())) {
            Logger::print(L"Network monitor: cannot watch %s: error %ld", path, error);
        } else {
            keys_.push_back(std::move(key));
        }
    }
    thread_ = std::thread([this] { watch(); });
}

RegistryChangeSource::~RegistryChangeSource() {
    SetEvent(stop_.get());
    thread_.join();
}

// A request for a notification lasts for one change, and only as long as the thread that made it.
void RegistryChangeSource::watch() const {
    std::vector<common::Handle> changes;
    std::vector<HANDLE> events{stop_.get()};
    const auto request = [&](size_t key) {
        constexpr DWORD kChanges = REG_NOTIFY_CHANGE_NAME | REG_NOTIFY_CHANGE_LAST_SET;
        RegNotifyChangeKeyValue(keys_[key].get(), /*bWatchSubtree=*/TRUE, kChanges, changes[key].get(), TRUE);
    };
    for (size_t key = 0; key < keys_.size(); ++key) {
        events.push_back(changes.emplace_back(make_event()).get());
        request(key);
    }
    while (true) {
        const DWORD index = WaitForMultipleObjects(static_cast<DWORD>(events.size()), events.data(), FALSE, INFINITE);
        if (index == 0 || index >= events.size()) return;
        request(index - 1);
        on_change_();
    }
}
