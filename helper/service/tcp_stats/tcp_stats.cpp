#include "helper/service/tcp_stats/tcp_stats.h"

#include <map>
#include <utility>

#include "helper/service/log.h"

namespace helper {
namespace {

using Collection = ConnectionSystem::Collection;

constexpr uint32_t kLastSystemPid = 4;

struct ProcessAccess {
    TcpStatsScope scope = TcpStatsScope::none;
    bool is_engine = false;
};

ProcessAccess judge_process(uint32_t pid, const TcpStatsRequest& request, ConnectionSystem& system) {
    const std::optional<uint32_t> session = system.logon_session_of(pid);
    if (!session) return {};
    // Opening a process is the costly step, so it is done only where the answer counts.
    const bool is_engine = *session != request.caller.logon_session && (request.scope_mask & ipc::kTcpStatsEngines) &&
                           system.runs_in_service_folder(pid);
    return {tcp_stats_access(*session, is_engine, request.owner, request.caller), is_engine};
}

struct Switching {
    uint32_t error = 0;
    bool was_on = false;
};

Switching switch_on(const TcpConnection& connection, ConnectionSystem& system) {
    bool data_on = false;
    bool path_on = false;
    uint32_t error = system.read_enabled(connection, Collection::data, data_on);
    if (error == 0) error = system.read_enabled(connection, Collection::path, path_on);
    if (error == ConnectionSystem::kNotFound) return {error};
    if (data_on && path_on) return {.was_on = true};

    error = data_on ? 0 : system.enable(connection, Collection::data);
    if (error == 0 && !path_on) error = system.enable(connection, Collection::path);
    return {error};
}

struct Tally {
    ipc::TcpStatsReply counts;
    uint32_t first_error = 0;

    void add(const Switching& result) {
        if (result.error == 0) {
            ++(result.was_on ? counts.already_enabled : counts.enabled);
        } else if (result.error != ConnectionSystem::kNotFound && counts.failed++ == 0) {
            first_error = result.error;
        }
    }
};

}  // namespace

void TcpStatsReport::update(bool table_unreadable, uint32_t error, uint32_t failed_connections) {
    const std::lock_guard lock(mutex_);
    const std::pair now(table_unreadable, error);
    if (std::exchange(last_, now) == now) return;
    if (error == 0) {
        log("TCP statistics: they can be turned on again");
    } else if (table_unreadable) {
        log("TCP statistics: the TCP table could not be read (error %u)", error);
    } else {
        log("TCP statistics: %u connection(s) could not be turned on (first error %u); logged again when this changes",
            failed_connections, error);
    }
}

std::optional<ipc::TcpStatsReply> enable_tcp_stats(const TcpStatsRequest& request, ConnectionSystem& system,
                                                   TcpStatsReport& report) {
    std::vector<TcpConnection> connections;
    const uint32_t table_error = system.read_connections(connections);

    Tally tally;
    std::map<uint32_t, ProcessAccess> processes;
    for (const TcpConnection& connection : connections) {
        if (!connection.established || connection.pid <= kLastSystemPid) continue;
        if (!processes.contains(connection.pid))
            processes[connection.pid] = judge_process(connection.pid, request, system);
        const ProcessAccess& access = processes[connection.pid];
        if (request.scope_mask & static_cast<uint32_t>(access.scope)) {
            tally.add(switch_on(connection, system));
        } else if (access.is_engine && access.scope == TcpStatsScope::none) {
            ++tally.counts.refused;
        }
    }

    if (table_error != 0) {
        report.update(true, table_error, 0);
        return std::nullopt;
    }
    report.update(false, tally.first_error, tally.counts.failed);
    return tally.counts;
}

}  // namespace helper
