// Both ends of a measured transfer, light enough that the proxy between them is what is measured.
//   proxy_load serve PORT                               sends each client as many bytes as it asks for
//   proxy_load fetch SOCKS_PORT HOST PORT BYTES TIMES   fetches them through a SOCKS5 proxy on loopback, and prints
//                                                       how many packets with data the proxy sent it
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr size_t kSocksReplySize = 10;

std::array<char, 256 * 1024> block;

void require(bool condition, const char* what) {
    if (condition) return;
    std::perror(what);
    std::exit(1);
}

sockaddr_in loopback(const std::string& port) {
    return {.sin_family = AF_INET,
            .sin_port = htons(static_cast<uint16_t>(std::stoi(port))),
            .sin_addr = {htonl(INADDR_LOOPBACK)}};
}

void send_all(int socket, const std::string& bytes) {
    require(send(socket, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size()), "send");
}

void receive(int socket, uint64_t size) {
    while (size != 0) {
        const ssize_t count = recv(socket, block.data(), std::min<uint64_t>(size, block.size()), 0);
        require(count > 0, "recv");
        size -= static_cast<uint64_t>(count);
    }
}

[[noreturn]] void serve(const sockaddr_in& address) {
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    require(
        bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 && listen(listener, 128) == 0,
        "listen");
    while (true) {
        const int client = accept(listener, nullptr, nullptr);
        uint64_t size = 0;
        recv(client, &size, sizeof size, MSG_WAITALL);
        for (ssize_t count = 1; size != 0 && count > 0; size -= static_cast<uint64_t>(count)) {
            count = send(client, block.data(), std::min<uint64_t>(size, block.size()), MSG_NOSIGNAL);
        }
        close(client);
    }
}

// Packets that carried data, as the kernel counts them for the socket.
uint64_t data_packets_received(int socket) {
    tcp_info info{};
    socklen_t size = sizeof info;
    require(getsockopt(socket, IPPROTO_TCP, TCP_INFO, &info, &size) == 0, "TCP_INFO");
    return info.tcpi_data_segs_in;
}

uint64_t fetch(const sockaddr_in& proxy, const std::string& host, int port, uint64_t size) {
    const int connection = socket(AF_INET, SOCK_STREAM, 0);
    require(connect(connection, reinterpret_cast<const sockaddr*>(&proxy), sizeof proxy) == 0, "connect");
    send_all(connection, {5, 1, 0});
    receive(connection, 2);
    send_all(connection, std::string{5, 1, 0, 3, static_cast<char>(host.size())} + host + static_cast<char>(port >> 8) +
                             static_cast<char>(port));
    receive(connection, kSocksReplySize);
    send_all(connection, {reinterpret_cast<const char*>(&size), sizeof size});
    receive(connection, size);
    const uint64_t packets = data_packets_received(connection);
    close(connection);
    return packets;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> words(argv + 1, argv + argc);
    if (words.at(0) == "serve") serve(loopback(words.at(1)));
    uint64_t packets = 0;
    for (int times = std::stoi(words.at(5)); times != 0; --times) {
        packets += fetch(loopback(words[1]), words[2], std::stoi(words[3]), std::stoull(words[4]));
    }
    std::printf("%llu\n", static_cast<unsigned long long>(packets));
}
