#include "helper/engines/socket_line.h"

#include <array>
#include <string_view>

#include "helper/service/library/system.h"

namespace lumrel {
namespace {

constexpr size_t kLongestLine = 4096;
constexpr std::chrono::milliseconds kPauseForRest{5};

bool wait_for_data(SOCKET socket, DWORD milliseconds) {
    WSAPOLLFD readable{.fd = socket, .events = POLLRDNORM};
    return WSAPoll(&readable, 1, static_cast<int>(milliseconds)) != 0;  // an error shows in the read
}

}  // namespace

line_status socket_read_line(SOCKET socket, std::string& line, std::chrono::milliseconds limit) {
    const stopwatch watch;
    std::array<char, kLongestLine> buffer;
    while (socket != INVALID_SOCKET) {
        if (!wait_for_data(socket, watch.remaining(limit))) return line_status::timed_out;
        const int waiting = recv(socket, buffer.data(), buffer.size(), MSG_PEEK);
        if (waiting <= 0) break;

        const size_t end = std::string_view(buffer.data(), waiting).find('\n');
        if (end != std::string_view::npos || waiting == kLongestLine) {
            const int length = end == std::string_view::npos ? waiting : static_cast<int>(end) + 1;
            if (recv(socket, buffer.data(), length, 0) != length) break;
            line.assign(buffer.data(), length);
            line.erase(line.find_last_not_of("\r\n") + 1);
            return line_status::read;
        }
        if (watch.remaining(limit) == 0) return line_status::timed_out;
        lumrel_msleep(kPauseForRest);
    }
    return line_status::closed;
}

}  // namespace lumrel
