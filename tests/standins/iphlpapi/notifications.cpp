// IP Helper's change notifications, fed by Linux's announcements. The variable STANDIN_NOTIFICATIONS spoils them:
// "silent" delivers nothing but the initial one, and "refuse-routes" fails NotifyRouteChange2.
#include <cstdlib>
#include <functional>
#include <thread>

#include "tests/standins/iphlpapi/routes.h"

namespace standin {
namespace {

constexpr uint32_t kLinkAndAddressGroups = 0x1 | 0x10 | 0x100;
constexpr uint32_t kRouteGroups = 0x40 | 0x400;
constexpr size_t kInterfaceIndexOffset = 4;  // in the headers of links and of addresses

bool behaves(std::string_view way) {
    const char* setting = std::getenv("STANDIN_NOTIFICATIONS");
    return setting && setting == way;
}

class Subscription {
public:
    Subscription(uint32_t groups, std::function<void()> initial, std::function<void(const Message&)> deliver)
        : netlink_(behaves("silent") ? 0 : groups), thread_([=, this] {
              if (initial) initial();
              while (const auto messages = netlink_.listen()) {
                  for (const Message& message : *messages) deliver(message);
              }
          }) {}

    // As on Windows, cancelling waits for a running callback.
    ~Subscription() {
        netlink_.interrupt();
        thread_.join();
    }

private:
    Netlink netlink_;
    std::thread thread_;
};

}  // namespace

extern "C" {

DWORD standin_NotifyIpInterfaceChange(ADDRESS_FAMILY, PIPINTERFACE_CHANGE_CALLBACK callback, void* context,
                                      BOOLEAN initial, HANDLE* handle) {
    const auto first = [=] {
        if (initial) callback(context, nullptr, MibInitialNotification);
    };
    *handle = new Subscription(kLinkAndAddressGroups, first, [=](const Message& message) {
        MIB_IPINTERFACE_ROW row{};
        row.Family = message.body.front() == kLinuxIpv6 ? AF_INET6 : AF_INET;
        row.InterfaceIndex = value_of<NET_IFINDEX>(message.body.substr(kInterfaceIndexOffset));
        row.InterfaceLuid = luid_of(row.InterfaceIndex);
        callback(context, &row, message.type == kDeleteLink ? MibDeleteInstance : MibParameterNotification);
    });
    return NO_ERROR;
}

DWORD standin_NotifyRouteChange2(ADDRESS_FAMILY, PIPFORWARD_CHANGE_CALLBACK callback, void* context, BOOLEAN initial,
                                 HANDLE* handle) {
    if (behaves("refuse-routes")) {
        Sleep(1000);  // time for the callbacks that are registered already to act
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    const auto first = [=] {
        if (initial) callback(context, nullptr, MibInitialNotification);
    };
    *handle = new Subscription(kRouteGroups, first, [=](const Message& message) {
        if (auto row = to_row(message))
            callback(context, &*row, message.type == kNewRoute ? MibAddInstance : MibDeleteInstance);
    });
    return NO_ERROR;
}

DWORD standin_CancelMibChangeNotify2(HANDLE handle) {
    delete static_cast<Subscription*>(handle);
    return NO_ERROR;
}

}  // extern "C"
}  // namespace standin
