// The switches of the per-connection TCP statistics, remembered within the process. There are no figures behind them.
#include "common/win32.h"

#include <iphlpapi.h>

#include <map>
#include <mutex>
#include <string>

namespace {

std::mutex mutex;
std::map<std::pair<std::string, TCP_ESTATS_TYPE>, BOOLEAN> switches;

template <typename Row>
BOOLEAN& switch_of(const Row* row, TCP_ESTATS_TYPE type) {
    return switches[{std::string(reinterpret_cast<const char*>(row), sizeof *row), type}];
}

template <typename Row>
ULONG get(const Row* row, TCP_ESTATS_TYPE type, BOOLEAN* enabled, const void* figures) {
    if (!enabled || figures) return ERROR_NOT_SUPPORTED;
    const std::lock_guard lock(mutex);
    *enabled = switch_of(row, type);
    return NO_ERROR;
}

template <typename Row>
ULONG set(const Row* row, TCP_ESTATS_TYPE type, const BOOLEAN* enabled) {
    const std::lock_guard lock(mutex);
    switch_of(row, type) = *enabled;
    return NO_ERROR;
}

}  // namespace

extern "C" {

ULONG standin_GetPerTcpConnectionEStats(MIB_TCPROW* row, TCP_ESTATS_TYPE type, UCHAR* enabled, ULONG, ULONG, UCHAR*,
                                        ULONG, ULONG, UCHAR* figures, ULONG, ULONG) {
    return get(row, type, enabled, figures);
}

ULONG standin_GetPerTcp6ConnectionEStats(MIB_TCP6ROW* row, TCP_ESTATS_TYPE type, UCHAR* enabled, ULONG, ULONG, UCHAR*,
                                         ULONG, ULONG, UCHAR* figures, ULONG, ULONG) {
    return get(row, type, enabled, figures);
}

ULONG standin_SetPerTcpConnectionEStats(MIB_TCPROW* row, TCP_ESTATS_TYPE type, UCHAR* enabled, ULONG, ULONG, ULONG) {
    return set(row, type, enabled);
}

ULONG standin_SetPerTcp6ConnectionEStats(MIB_TCP6ROW* row, TCP_ESTATS_TYPE type, UCHAR* enabled, ULONG, ULONG, ULONG) {
    return set(row, type, enabled);
}

}  // extern "C"
