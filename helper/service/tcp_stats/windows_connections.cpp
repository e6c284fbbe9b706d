#include "helper/service/tcp_stats/windows_connections.h"

#include "common/handle.h"

#include <iphlpapi.h>

#include "common/running_processes.h"
#include "helper/service/library/paths.h"

namespace helper {
namespace {

using common::IpAddress;

static_assert(ConnectionSystem::kNotFound == ERROR_NOT_FOUND);
// Both collections are switched by a structure of one BOOLEAN.
static_assert(sizeof(TCP_ESTATS_DATA_RW_v0) == sizeof(BOOLEAN) && sizeof(TCP_ESTATS_PATH_RW_v0) == sizeof(BOOLEAN));

constexpr int kTableAttempts = 4;
constexpr DWORD kRoomToGrow = 4096;

TcpConnection to_connection(const MIB_TCPROW_OWNER_PID& row) {
    return {row.dwOwningPid,
            row.dwState == MIB_TCP_STATE_ESTAB,
            {IpAddress::v4(&row.dwLocalAddr), 0, row.dwLocalPort},
            {IpAddress::v4(&row.dwRemoteAddr), 0, row.dwRemotePort}};
}

TcpConnection to_connection(const MIB_TCP6ROW_OWNER_PID& row) {
    return {row.dwOwningPid,
            row.dwState == MIB_TCP_STATE_ESTAB,
            {IpAddress::v6(row.ucLocalAddr), row.dwLocalScopeId, row.dwLocalPort},
            {IpAddress::v6(row.ucRemoteAddr), row.dwRemoteScopeId, row.dwRemotePort}};
}

template <typename Table>
DWORD read_tcp_table(ULONG family, std::vector<TcpConnection>& connections) {
    std::vector<char> buffer;
    DWORD error = ERROR_INSUFFICIENT_BUFFER;
    for (int attempt = 0; attempt < kTableAttempts && error == ERROR_INSUFFICIENT_BUFFER; ++attempt) {
        auto size = static_cast<DWORD>(buffer.size());
        error = GetExtendedTcpTable(buffer.data(), &size, FALSE, family, TCP_TABLE_OWNER_PID_ALL, 0);
        if (error == ERROR_INSUFFICIENT_BUFFER) buffer.resize(size + kRoomToGrow);
    }
    if (error != NO_ERROR) return error;
    if (buffer.empty()) return ERROR_INVALID_DATA;

    const auto* const table = reinterpret_cast<const Table*>(buffer.data());
    for (const auto& row : std::span(table->table, table->dwNumEntries)) connections.push_back(to_connection(row));
    return NO_ERROR;
}

MIB_TCPROW ipv4_row(const TcpConnection& connection) {
    MIB_TCPROW row{};
    row.dwState = MIB_TCP_STATE_ESTAB;
    std::memcpy(&row.dwLocalAddr, connection.local.address.bytes.data(), sizeof row.dwLocalAddr);
    std::memcpy(&row.dwRemoteAddr, connection.remote.address.bytes.data(), sizeof row.dwRemoteAddr);
    row.dwLocalPort = connection.local.port;
    row.dwRemotePort = connection.remote.port;
    return row;
}

MIB_TCP6ROW ipv6_row(const TcpConnection& connection) {
    const TcpEnd& local = connection.local;
    const TcpEnd& remote = connection.remote;
    return {MIB_TCP_STATE_ESTAB, std::bit_cast<IN6_ADDR>(local.address.bytes),  local.scope_id,
            local.port,          std::bit_cast<IN6_ADDR>(remote.address.bytes), remote.scope_id,
            remote.port};
}

TCP_ESTATS_TYPE type_of(ConnectionSystem::Collection collection) {
    return collection == ConnectionSystem::Collection::data ? TcpConnectionEstatsData : TcpConnectionEstatsPath;
}

}  // namespace

uint32_t WindowsConnections::read_connections(std::vector<TcpConnection>& connections) {
    const DWORD ipv4_error = read_tcp_table<MIB_TCPTABLE_OWNER_PID>(AF_INET, connections);
    const DWORD ipv6_error = read_tcp_table<MIB_TCP6TABLE_OWNER_PID>(AF_INET6, connections);
    return ipv4_error != NO_ERROR || ipv6_error == ERROR_NOT_SUPPORTED ? ipv4_error : ipv6_error;
}

std::optional<uint32_t> WindowsConnections::logon_session_of(uint32_t pid) {
    return common::session_of_process(pid);
}

bool WindowsConnections::runs_in_service_folder(uint32_t pid) {
    const common::Handle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
    return process && lumrel::lies_in_folder(common::process_image_path(process.get()).value_or(""), service_folder_);
}

uint32_t WindowsConnections::read_enabled(const TcpConnection& connection, Collection collection, bool& enabled) {
    BOOLEAN on = FALSE;
    const auto read = [&](auto function, auto row) {
        return function(&row, type_of(collection), &on, 0, sizeof on, nullptr, 0, 0, nullptr, 0, 0);
    };
    const ULONG error = connection.local.address.is_v6 ? read(GetPerTcp6ConnectionEStats, ipv6_row(connection))
                                                       : read(GetPerTcpConnectionEStats, ipv4_row(connection));
    enabled = error == NO_ERROR && on;
    return error;
}

uint32_t WindowsConnections::enable(const TcpConnection& connection, Collection collection) {
    BOOLEAN on = TRUE;
    const auto write = [&](auto function, auto row) {
        return function(&row, type_of(collection), &on, 0, sizeof on, 0);
    };
    return connection.local.address.is_v6 ? write(SetPerTcp6ConnectionEStats, ipv6_row(connection))
                                          : write(SetPerTcpConnectionEStats, ipv4_row(connection));
}

}  // namespace helper
