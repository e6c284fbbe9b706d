// Windows' announcements of added routes, for as long as a connection needs to follow what its engine adds.
#pragma once

#include <functional>

#include "common/handle.h"

#include <iphlpapi.h>

namespace lumrel {

// Calls back on a thread of Windows' each time a route is added, from its construction until its destruction, which
// waits for a call that is running. A watch that Windows refuses calls nothing, and says so in the log.
class route_watch {
public:
    explicit route_watch(std::function<void()> on_added);

    route_watch(const route_watch&) = delete;
    route_watch& operator=(const route_watch&) = delete;

private:
    static void WINAPI on_change(void* self, MIB_IPFORWARD_ROW2* row, MIB_NOTIFICATION_TYPE type);

    const std::function<void()> on_added_;
    common::Owner<HANDLE, CancelMibChangeNotify2> subscription_;  // last, so that it ends first
};

}  // namespace lumrel
