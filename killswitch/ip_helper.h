// The kill switch's System on Windows: IP Helper, and time-stamped lines on standard output.
#pragma once

#include "common/win32.h"
#include "killswitch/system.h"

#include <iphlpapi.h>

namespace killswitch {

Route to_route(const MIB_IPFORWARD_ROW2& row);

class IpHelper final : public System {
public:
    Reading<std::vector<Adapter>> adapters() override;
    Reading<std::vector<Route>> routes(Family family) override;
    Reading<int> neighbor_state(const Route& route) override;
    ErrorCode create_route(const Route& route) override;
    ErrorCode delete_route(const Route& route) override;
    std::string lower_case(const std::string& text) override;
    void log(const std::string& line) override;
    std::chrono::seconds uptime() override;
};

}  // namespace killswitch
