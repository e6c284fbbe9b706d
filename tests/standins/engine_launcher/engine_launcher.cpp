// Stands in for OpenVPN, Xray or tun2proxy: has tests/rig/engines.py run a Linux program for as long as it lives.
//
// It sends its arguments, each ended by a zero byte, and a line feed. It receives the program's output, then a zero
// byte and the exit code.
#include <array>
#include <span>

#include "common/file.h"
#include "common/socket.h"
#include "common/utf.h"

namespace {

constexpr uint16_t kRigPort = 16099;
constexpr int kNoRig = 127;

common::Socket call_rig(std::span<wchar_t*> arguments) {
    std::string request;
    for (const wchar_t* argument : arguments) request += common::to_utf8(argument) + '\0';
    request += '\n';

    const SOCKADDR_INET rig = common::to_socket_address({.bytes = {127, 0, 0, 1}}, kRigPort);
    common::Socket connection(socket(AF_INET, SOCK_STREAM, 0));
    if (connect(connection.get(), reinterpret_cast<const sockaddr*>(&rig), sizeof rig) != 0) return {};
    send(connection.get(), request.data(), static_cast<int>(request.size()), 0);
    return connection;
}

}  // namespace

int wmain(int count, wchar_t** arguments) {
    const common::Winsock winsock;
    const common::Socket rig = call_rig({arguments, static_cast<size_t>(count)});
    std::string ending;
    std::array<char, 4096> buffer;
    for (int length = 0; (length = recv(rig.get(), buffer.data(), buffer.size(), 0)) > 0;) {
        const std::string_view received(buffer.data(), length);
        const std::string_view output = ending.empty() ? received.substr(0, received.find('\0')) : "";
        common::write_all(GetStdHandle(STD_OUTPUT_HANDLE), output);
        ending += received.substr(output.size());
        if (ending.size() == 2) return static_cast<unsigned char>(ending[1]);
    }
    return kNoRig;
}
