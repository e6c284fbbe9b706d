#include "killswitch/ip_helper.h"

#include <span>

#include "common/adapter_list.h"
#include "common/boot_mark.h"
#include "common/console.h"
#include "common/file.h"
#include "common/format.h"
#include "common/forwarding_row_lifetimes.h"
#include "common/handle.h"
#include "common/safe_file.h"
#include "common/socket.h"
#include "common/utf.h"

namespace killswitch {
namespace {

static_assert(kAlreadyExists == ERROR_OBJECT_ALREADY_EXISTS);
static_assert(kFileNotFound == ERROR_FILE_NOT_FOUND);
static_assert(kInvalidOwner == ERROR_INVALID_OWNER);

// Far more than the default routes of any computer.
constexpr size_t kLargestRecord = 1024 * 1024;

common::IpAddress address_of(const SOCKADDR_INET& address) {
    return common::to_ip_address(reinterpret_cast<const sockaddr*>(&address)).value_or(common::IpAddress{});
}

SOCKADDR_INET next_hop_of(const Route& route) {
    SOCKADDR_INET next_hop = common::to_socket_address(route.next_hop);
    next_hop.Ipv6.sin6_scope_id = route.next_hop_zone;
    return next_hop;
}

MIB_IPFORWARD_ROW2 to_row(const Route& route) {
    MIB_IPFORWARD_ROW2 row;
    InitializeIpForwardEntry(&row);
    row.InterfaceLuid.Value = route.luid;
    row.DestinationPrefix = {common::to_socket_address(route.destination), static_cast<UINT8>(route.prefix_length)};
    row.NextHop = next_hop_of(route);
    row.Metric = route.metric;
    row.Protocol = static_cast<NL_ROUTE_PROTOCOL>(kProtocolNetMgmt);
    common::set_lifetimes(row, route.lifetimes);
    return row;
}

}  // namespace

Route to_route(const MIB_IPFORWARD_ROW2& row) {
    return {
        .luid = row.InterfaceLuid.Value,
        .interface_index = row.InterfaceIndex,
        .destination = address_of(row.DestinationPrefix.Prefix),
        .prefix_length = row.DestinationPrefix.PrefixLength,
        .next_hop = address_of(row.NextHop),
        .next_hop_zone = static_cast<uint32_t>(row.NextHop.si_family == AF_INET6 ? row.NextHop.Ipv6.sin6_scope_id : 0),
        .metric = row.Metric,
        .protocol = static_cast<uint32_t>(row.Protocol),
        .loopback = row.Loopback != FALSE,
        .lifetimes = common::lifetimes_of(row)};
}

Reading<std::vector<Adapter>> IpHelper::adapters() {
    const common::AdapterList list(AF_UNSPEC,
                                   GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_INCLUDE_GATEWAYS);
    Reading<std::vector<Adapter>> reading{.error = list.error()};
    for (const IP_ADAPTER_ADDRESSES* adapter : list) reading.value.push_back(common::adapter_of(*adapter));
    return reading;
}

Reading<std::vector<Route>> IpHelper::routes(Family family) {
    common::Owner<MIB_IPFORWARD_TABLE2*, FreeMibTable> table;
    Reading<std::vector<Route>> reading{.error =
                                            GetIpForwardTable2(family == Family::v4 ? AF_INET : AF_INET6, table.put())};
    if (reading.error) return reading;
    for (const auto& row : std::span(table.get()->Table, table.get()->NumEntries))
        reading.value.push_back(to_route(row));
    return reading;
}

Reading<int> IpHelper::neighbor_state(const Route& route) {
    MIB_IPNET_ROW2 row{};
    row.Address = next_hop_of(route);
    row.InterfaceLuid.Value = route.luid;
    const ErrorCode error = GetIpNetEntry2(&row);
    return {row.State, error};
}

ErrorCode IpHelper::create_route(const Route& route) {
    const MIB_IPFORWARD_ROW2 row = to_row(route);
    return CreateIpForwardEntry2(&row);
}

ErrorCode IpHelper::delete_route(const Route& route) {
    const MIB_IPFORWARD_ROW2 row = to_row(route);
    return DeleteIpForwardEntry2(&row);
}

std::string IpHelper::lower_case(const std::string& text) {
    return common::lower_case_name(text);
}

void IpHelper::log(const std::string& line) {
    if (line.empty()) return;
    SYSTEMTIME now;
    GetLocalTime(&now);
    common::print_line(
        common::format("%02u:%02u:%02u.%03u %s", now.wHour, now.wMinute, now.wSecond, now.wMilliseconds, line.c_str()));
}

std::chrono::seconds IpHelper::uptime() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::milliseconds(GetTickCount64()));
}

std::chrono::sys_seconds IpHelper::now() {
    return std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
}

Reading<std::string> IpHelper::read_file(const std::string& path) {
    const common::Handle file =
        common::open_without_links(common::to_wide(path), GENERIC_READ, common::kShareEverything, OPEN_EXISTING);
    if (!file) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND ? Reading<std::string>{} : Reading<std::string>{.error = error};
    }
    if (!common::has_trusted_owner(file.get())) return {.error = ERROR_INVALID_OWNER};
    if (std::optional<std::string> text = common::read_all(file.get(), kLargestRecord)) return {std::move(*text)};
    return {.error = GetLastError()};
}

ErrorCode IpHelper::append_to_file(const std::string& path, const std::string& text) {
    const common::Handle file = common::open_without_links(common::to_wide(path), FILE_APPEND_DATA | READ_CONTROL,
                                                           FILE_SHARE_READ, OPEN_EXISTING);
    if (!file) return GetLastError();
    if (!common::has_trusted_owner(file.get())) return ERROR_INVALID_OWNER;
    // The route is deleted next: the record must outlive a crash of the computer too.
    if (!common::write_all(file.get(), text) || !FlushFileBuffers(file.get())) return GetLastError();
    return 0;
}

// Only the name goes, a link's included, and never what a link leads to. A folder above that is one fails.
ErrorCode IpHelper::create_file(const std::string& path, const std::string& text) {
    const std::wstring wide = common::to_wide(path);
    const auto descriptor = common::protected_file_security(common::Readers::all_users);
    if (!descriptor) return GetLastError();
    common::delete_name(wide);  // what fails shows in the creation
    SECURITY_ATTRIBUTES security{sizeof security, descriptor.get(), FALSE};
    const common::Handle file =
        common::open_without_links(wide, GENERIC_WRITE, FILE_SHARE_READ, CREATE_NEW, 0, &security);
    if (!file) return GetLastError();
    if (!common::write_all(file.get(), text) || !FlushFileBuffers(file.get())) return GetLastError();
    return 0;
}

std::string IpHelper::boot_mark() {
    return common::this_boot_mark();
}

}  // namespace killswitch
