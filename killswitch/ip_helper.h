// The kill switch's System on Windows: IP Helper, files, and time-stamped lines on standard output.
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
    std::chrono::sys_seconds now() override;
    Reading<std::string> read_file(const std::string& path) override;
    ErrorCode append_to_file(const std::string& path, const std::string& text) override;
    ErrorCode create_file(const std::string& path, const std::string& text) override;
    std::string boot_mark() override;
};

}  // namespace killswitch
