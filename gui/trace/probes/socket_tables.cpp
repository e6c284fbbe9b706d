#include "gui/trace/probes/socket_tables.h"

#include <iphlpapi.h>

#include <span>

#include "common/handle.h"

namespace trace {
namespace {

template <typename Table, typename Read, typename Visit>
void for_each_row(Read read, Visit visit) {
    constexpr int kAttempts = 4;
    constexpr DWORD kSlack = 4096;  // for sockets opened between the two calls
    DWORD size = 0;
    read(nullptr, &size);
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        size += kSlack;
        std::vector<std::byte> buffer(size);
        if (read(buffer.data(), &size) != NO_ERROR) continue;
        const auto* table = reinterpret_cast<const Table*>(buffer.data());
        for (const auto& row : std::span(&table->table[0], table->dwNumEntries)) visit(row);
        return;
    }
}

auto tcp_table(ULONG family) {
    return [family](void* table, DWORD* size) {
        return GetExtendedTcpTable(table, size, FALSE, family, TCP_TABLE_OWNER_PID_ALL, 0);
    };
}

auto udp_table(ULONG family) {
    return [family](void* table, DWORD* size) {
        return GetExtendedUdpTable(table, size, FALSE, family, UDP_TABLE_OWNER_PID, 0);
    };
}

socket_address ipv4(DWORD address) {
    return common::to_socket_address(common::IpAddress::v4(&address));
}

socket_address ipv6(const UCHAR* bytes, DWORD scope) {
    socket_address address = common::to_socket_address(common::IpAddress::v6(bytes));
    address.Ipv6.sin6_scope_id = scope;
    return address;
}

uint16_t port(DWORD field) {
    return ntohs(static_cast<u_short>(field));
}

template <typename Row>
using estats_reader = ULONG WINAPI(Row*, TCP_ESTATS_TYPE, void*, ULONG, ULONG, void*, ULONG, ULONG, void*, ULONG,
                                   ULONG);

// Null when this Windows lacks the call.
template <typename Row>
estats_reader<Row>* find_estats_reader(const char* name) {
    estats_reader<Row>* reader = nullptr;
    common::load_function(GetModuleHandleW(L"iphlpapi.dll"), name, reader);
    return reader;
}

template <typename Figures, typename Row>
std::optional<Figures> read_figures(estats_reader<Row>* reader, Row& row, TCP_ESTATS_TYPE type) {
    BOOLEAN collecting = FALSE;
    Figures figures{};
    const ULONG error =
        reader(&row, type, &collecting, 0, sizeof collecting, nullptr, 0, 0, &figures, 0, sizeof figures);
    return error == NO_ERROR && collecting ? std::optional(figures) : std::nullopt;
}

template <typename Row>
std::optional<tcp_connection_stats> read_estats(estats_reader<Row>* reader, Row row) {
    static_assert(sizeof(TCP_ESTATS_DATA_ROD_v0) == 96 && sizeof(TCP_ESTATS_PATH_ROD_v0) == 160);
    if (!reader) return std::nullopt;
    const auto data = read_figures<TCP_ESTATS_DATA_ROD_v0>(reader, row, TcpConnectionEstatsData);
    if (!data) return std::nullopt;
    tcp_connection_stats stats{
        .bytes_in = data->DataBytesIn, .bytes_out = data->DataBytesOut, .unacked = data->SndNxt - data->SndUna};
    if (const auto path = read_figures<TCP_ESTATS_PATH_ROD_v0>(reader, row, TcpConnectionEstatsPath)) {
        stats.path_valid = true;
        stats.timeouts = path->CurTimeoutCount;
        stats.smoothed_rtt_ms = path->SmoothedRtt;
    }
    return stats;
}

MIB_TCPROW ipv4_row(const tcp_connection& connection) {
    MIB_TCPROW row{};
    row.dwState = MIB_TCP_STATE_ESTAB;
    row.dwLocalAddr = connection.local.Ipv4.sin_addr.s_addr;
    row.dwLocalPort = htons(connection.local_port);
    row.dwRemoteAddr = connection.remote.Ipv4.sin_addr.s_addr;
    row.dwRemotePort = htons(connection.remote_port);
    return row;
}

MIB_TCP6ROW ipv6_row(const tcp_connection& connection) {
    return {.State = MIB_TCP_STATE_ESTAB,
            .LocalAddr = connection.local.Ipv6.sin6_addr,
            .dwLocalScopeId = connection.local.Ipv6.sin6_scope_id,
            .dwLocalPort = htons(connection.local_port),
            .RemoteAddr = connection.remote.Ipv6.sin6_addr,
            .dwRemoteScopeId = connection.remote.Ipv6.sin6_scope_id,
            .dwRemotePort = htons(connection.remote_port)};
}

}  // namespace

std::vector<tcp_connection> tcp_sockets() {
    std::vector<tcp_connection> sockets;
    const auto add = [&](const auto& row, const socket_address& local, const socket_address& remote) {
        sockets.push_back({local, remote, port(row.dwLocalPort), port(row.dwRemotePort), row.dwOwningPid,
                           static_cast<tcp_state>(row.dwState)});
    };
    for_each_row<MIB_TCPTABLE_OWNER_PID>(
        tcp_table(AF_INET), [&](const auto& row) { add(row, ipv4(row.dwLocalAddr), ipv4(row.dwRemoteAddr)); });
    for_each_row<MIB_TCP6TABLE_OWNER_PID>(tcp_table(AF_INET6), [&](const auto& row) {
        add(row, ipv6(row.ucLocalAddr, row.dwLocalScopeId), ipv6(row.ucRemoteAddr, row.dwRemoteScopeId));
    });
    return sockets;
}

std::vector<tcp_connection> established_tcp() {
    std::vector<tcp_connection> sockets = tcp_sockets();
    std::erase_if(sockets, [](const tcp_connection& socket) { return socket.state != tcp_state::established; });
    return sockets;
}

std::vector<udp_endpoint> udp_endpoints() {
    std::vector<udp_endpoint> endpoints;
    for_each_row<MIB_UDPTABLE_OWNER_PID>(udp_table(AF_INET), [&](const auto& row) {
        endpoints.push_back({ipv4(row.dwLocalAddr), port(row.dwLocalPort), row.dwOwningPid});
    });
    for_each_row<MIB_UDP6TABLE_OWNER_PID>(udp_table(AF_INET6), [&](const auto& row) {
        endpoints.push_back({ipv6(row.ucLocalAddr, row.dwLocalScopeId), port(row.dwLocalPort), row.dwOwningPid});
    });
    return endpoints;
}

uint64_t retransmitted_segments() {
    uint64_t segments = 0;
    for (const ULONG family : {AF_INET, AF_INET6}) {
        if (MIB_TCPSTATS stats{}; GetTcpStatisticsEx(&stats, family) == NO_ERROR) segments += stats.dwRetransSegs;
    }
    return segments;
}

std::optional<tcp_connection_stats> connection_estats(const tcp_connection& connection) {
    static auto* const read_ipv4 = find_estats_reader<MIB_TCPROW>("GetPerTcpConnectionEStats");
    static auto* const read_ipv6 = find_estats_reader<MIB_TCP6ROW>("GetPerTcp6ConnectionEStats");
    if (connection.local.si_family != connection.remote.si_family) return std::nullopt;
    switch (connection.local.si_family) {
        case AF_INET: return read_estats(read_ipv4, ipv4_row(connection));
        case AF_INET6: return read_estats(read_ipv6, ipv6_row(connection));
        default: return std::nullopt;
    }
}

}  // namespace trace
