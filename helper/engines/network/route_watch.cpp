#include "helper/engines/network/route_watch.h"

#include <exception>

#include "helper/service/library/log.h"

namespace lumrel {

route_watch::route_watch(std::function<void()> on_added) : on_added_(std::move(on_added)) {
    if (const DWORD error = NotifyRouteChange2(AF_UNSPEC, on_change, this, FALSE, subscription_.put())) {
        lumrel_log(kOrdinary, "Cannot follow the routes that the engine adds: NotifyRouteChange2 failed: %lu", error);
    }
}

void WINAPI route_watch::on_change(void* self, MIB_IPFORWARD_ROW2*, MIB_NOTIFICATION_TYPE type) {
    if (type != MibAddInstance) return;
    try {
        static_cast<route_watch*>(self)->on_added_();
    } catch (const std::exception& error) {
        lumrel_log(kOrdinary, "Following an added route failed: %s", error.what());
    }
}

}  // namespace lumrel
