#include "helper/engines/drovel/control.h"

#include "common/text.h"
#include "helper/engines/listeners.h"
#include "helper/engines/socket_line.h"
#include "helper/service/library/browser_limit.h"
#include "helper/service/library/log.h"
#include "helper/service/library/sockets.h"
#include "helper/service/library/system.h"

namespace lumrel {
namespace {

using namespace std::chrono_literals;

constexpr auto kTimeToConnect = 500ms;
constexpr auto kTimeToAnswer = 2s;
constexpr auto kTimeToShutDown = 300ms;

common::Socket send_request(const std::string& page) {
    for (const char* host : {kLoopback, "::1"}) {
        common::Socket socket = tcp_connect_timeout(nullptr, host, kDrovelControlPort, kTimeToConnect);
        if (socket && send_all(socket.get(), "GET " + page + " HTTP/1.1\r\nhost: drovel\r\n\r\n")) return socket;
    }
    return {};
}

// The number behind `label` in the next line that has it.
std::optional<uint64_t> read_number(SOCKET socket, std::string_view label, const stopwatch& watch) {
    std::string line;
    while (watch.remaining(kTimeToAnswer) > 0 &&
           socket_read_line(socket, line, std::chrono::milliseconds(watch.remaining(kTimeToAnswer))) ==
               line_status::read) {
        if (const size_t at = line.find(label); at != std::string::npos) {
            const std::string_view rest = std::string_view(line).substr(at + label.size());
            return common::parse_integer<uint64_t>(rest.substr(0, rest.find('<')));
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<ipc::TransferredReply> drovel_get_transferred() {
    const common::Socket socket = send_request("/io");
    const stopwatch watch;
    const auto sent = read_number(socket.get(), "up: ", watch);
    const auto received = read_number(socket.get(), "down: ", watch);
    if (!sent || !received) return std::nullopt;
    return ipc::TransferredReply{.bytes_in = *received, .bytes_out = *sent};
}

bool drovel_request_termination() {
    const common::Socket socket = send_request("/term");
    std::string status_line;
    socket_read_line(socket.get(), status_line, kTimeToAnswer);  // hanging up at once could withdraw the request
    return static_cast<bool>(socket);
}

void drovel_force_shutdown() {
    if (drovel_request_termination()) {
        lumrel_msleep(kTimeToShutDown);
    } else {
        lumrel_log(kOrdinary, "could not force shutdown of drovel");
    }
    reset_browser_proxy_connection_limit();
}

}  // namespace lumrel
