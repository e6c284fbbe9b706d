// Who is at the other end of a pipe session, as Windows tells it when the client connects.
#pragma once

#include <cstdint>

namespace helper {

struct ClientIdentity {
    bool known = false;
    uint32_t logon_session = 0;
    uint32_t pid = 0;           // 0 when unknown
    uint64_t connected_at = 0;  // a file time; a process that started later only inherited the id
};

}  // namespace helper
