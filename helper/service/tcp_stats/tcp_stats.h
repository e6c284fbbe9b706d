// Switches on Windows' per-connection TCP statistics for a caller's connections, which takes the service's rights.
#pragma once

#include <mutex>
#include <optional>
#include <vector>

#include "common/ip_address.h"
#include "helper/service/dispatch/ownership.h"
#include "ipc/payloads.h"

namespace helper {

// The scope and the port are as Windows' tables give them.
struct TcpEnd {
    common::IpAddress address;
    uint32_t scope_id = 0;
    uint32_t port = 0;
};

struct TcpConnection {
    uint32_t pid = 0;
    bool established = false;
    TcpEnd local;
    TcpEnd remote;
};

// What the statistics need of Windows. The numbers returned are its error codes.
class ConnectionSystem {
public:
    enum class Collection { data, path };

    static constexpr uint32_t kNotFound = 1168;  // the connection is gone

    virtual ~ConnectionSystem() = default;

    virtual uint32_t read_connections(std::vector<TcpConnection>& connections) = 0;
    virtual std::optional<uint32_t> logon_session_of(uint32_t pid) = 0;
    virtual bool runs_in_service_folder(uint32_t pid) = 0;
    virtual uint32_t read_enabled(const TcpConnection& connection, Collection collection, bool& enabled) = 0;
    virtual uint32_t enable(const TcpConnection& connection, Collection collection) = 0;
};

// The GUI asks every few seconds, so a failure is logged only when its kind changes.
class TcpStatsReport {
public:
    void update(bool table_unreadable, uint32_t error, uint32_t failed_connections);

private:
    std::mutex mutex_;
    std::pair<bool, uint32_t> last_{false, 0};
};

struct TcpStatsRequest {
    uint32_t scope_mask = 0;
    ClientIdentity caller;
    Owner owner;
};

// Nothing when the connections cannot be listed.
std::optional<ipc::TcpStatsReply> enable_tcp_stats(const TcpStatsRequest& request, ConnectionSystem& system,
                                                   TcpStatsReport& report);

}  // namespace helper
