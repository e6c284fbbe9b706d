// Stands in for WinDivert.dll. It captures what the rig sends to its UDP port, a direction byte and a packet, and
// sends packets back the same way (see tests/rig/windivert.py); left alone, it captures nothing.
// The filter is not applied but written to windivert-filter.txt; one outside WinDivert's grammar is refused, as the
// real library refuses it.
// WINDIVERT_OPEN_ERROR, an error code or "crash", makes opening fail.
#include <atomic>
#include <cstdlib>
#include <string>

#include "common/file.h"
#include "common/program_path.h"
#include "common/socket.h"
#include "tests/standins/windivert/filter_grammar.h"
#include "tests/standins/windivert/packets.h"

using namespace drovel::windivert;

#define EXPORT extern "C" __declspec(dllexport)

namespace {

constexpr uint16_t kPort = 16099;

common::Socket wire;
SOCKADDR_INET rig;
std::atomic<bool> closed;

bool send_to(const SOCKADDR_INET& address, const std::string& bytes) {
    const auto* destination = reinterpret_cast<const sockaddr*>(&address);
    return sendto(wire.get(), bytes.data(), static_cast<int>(bytes.size()), 0, destination, sizeof address.Ipv4) >= 0;
}

SOCKADDR_INET own_address() {
    return common::to_socket_address(*common::IpAddress::parse("127.0.0.1"), kPort);
}

}  // namespace

EXPORT void* WinDivertOpen(const char* filter, int, int16_t, uint64_t) {
    common::replace_file(common::sibling_path(L"windivert-filter.txt"), filter);
    if (check_filter_grammar(filter)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    if (const char* error = std::getenv("WINDIVERT_OPEN_ERROR")) {
        if (std::string_view(error) == "crash") RaiseException(EXCEPTION_ACCESS_VIOLATION, 0, 0, nullptr);
        SetLastError(static_cast<DWORD>(std::atoi(error)));
        return INVALID_HANDLE_VALUE;
    }
    const SOCKADDR_INET address = own_address();
    wire.reset(socket(AF_INET, SOCK_DGRAM, 0));
    const bool bound = bind(wire.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address.Ipv4) == 0;
    return bound ? &wire : INVALID_HANDLE_VALUE;
}

EXPORT int WinDivertRecv(void*, void* packet, unsigned capacity, Address* address, unsigned* length) {
    static char datagram[65536];
    int rig_size = sizeof rig;
    const int count = recvfrom(wire.get(), datagram, sizeof datagram, 0, reinterpret_cast<sockaddr*>(&rig), &rig_size);
    if (closed || count < 1) return FALSE;
    *address = {1, 0, static_cast<Direction>(datagram[0])};
    *length =
        static_cast<unsigned>(std::string_view(datagram + 1, count - 1).copy(static_cast<char*>(packet), capacity));
    return TRUE;
}

EXPORT int WinDivertSend(void*, void* packet, unsigned length, Address* address, unsigned*) {
    return send_to(rig, static_cast<char>(address->direction) + std::string(static_cast<char*>(packet), length));
}

// The datagram wakes a pending receive.
EXPORT int WinDivertClose(void*) {
    closed = true;
    return send_to(own_address(), "x");
}

EXPORT int WinDivertHelperCheckFilter(const char* filter, int, const char** error, unsigned* position) {
    const std::optional<FilterError> failure = check_filter_grammar(filter);
    if (!failure) return TRUE;
    if (error) *error = failure->text;
    if (position) *position = failure->position;
    return FALSE;
}

EXPORT int WinDivertHelperParsePacket(void* packet, unsigned length, Ipv4Header** ipv4, Ipv6Header** ipv6, void** icmp,
                                      void** icmpv6, Ports** tcp, Ports** udp, void** payload,
                                      unsigned* payload_length) {
    return parse_packet(packet, length, ipv4, ipv6, icmp, icmpv6, tcp, udp, payload, payload_length);
}

EXPORT unsigned WinDivertHelperCalcChecksums(void* packet, unsigned length, uint64_t flags) {
    return calc_checksums(packet, length, flags);
}
