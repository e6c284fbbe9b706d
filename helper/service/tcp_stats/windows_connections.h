// The computer's real TCP connections and their statistics, through IP Helper.
#pragma once

#include <string>

#include "helper/service/tcp_stats/tcp_stats.h"

namespace helper {

class WindowsConnections : public ConnectionSystem {
public:
    explicit WindowsConnections(std::string service_folder) : service_folder_(std::move(service_folder)) {}

    uint32_t read_connections(std::vector<TcpConnection>& connections) override;
    std::optional<uint32_t> logon_session_of(uint32_t pid) override;
    bool runs_in_service_folder(uint32_t pid) override;
    uint32_t read_enabled(const TcpConnection& connection, Collection collection, bool& enabled) override;
    uint32_t enable(const TcpConnection& connection, Collection collection) override;

private:
    std::string service_folder_;
};

}  // namespace helper
