// Connects to port 443 of each address given, sends a byte there, and stays.
#include <vector>

#include "common/socket.h"
#include "common/utf.h"

int wmain(int count, wchar_t** arguments) {
    const common::Winsock winsock;
    std::vector<common::Socket> connections;
    for (int index = 1; index < count; ++index) {
        const auto address =
            common::to_socket_address(*common::IpAddress::parse(common::to_utf8(arguments[index])), 443);
        const SOCKET connection = connections.emplace_back(socket(address.si_family, SOCK_STREAM, 0)).get();
        connect(connection, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        send(connection, "x", 1, 0);
    }
    Sleep(INFINITE);
    return 0;
}
