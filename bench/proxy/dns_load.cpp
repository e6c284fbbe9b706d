// Both ends of a measured stream of DNS queries, light enough that the relay between them is what is measured.
//   dns_load answer ADDRESS              answers every query over UDP and TCP on port 53 at once, with one address
//   dns_load ask PORT QUERIES IN_FLIGHT  asks a DNS server on loopback for QUERIES names over UDP, IN_FLIGHT at a time
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr size_t kHeaderSize = 12;
constexpr uint16_t kResponseFlags = 0x8180;
constexpr std::array<unsigned char, 16> kAnswer = {0xC0, 0x0C, 0, 1, 0, 1, 0, 0, 0, 60, 0, 4, 192, 0, 2, 1};

void require(bool condition, const char* what) {
    if (condition) return;
    std::perror(what);
    std::exit(1);
}

sockaddr_in address_of(const char* text, int port) {
    sockaddr_in address{.sin_family = AF_INET, .sin_port = htons(static_cast<uint16_t>(port)), .sin_addr = {}};
    require(inet_pton(AF_INET, text, &address.sin_addr) == 1, "address");
    return address;
}

// The query, answered with one address.
std::string answer(std::string message) {
    message[2] = static_cast<char>(kResponseFlags >> 8);
    message[3] = static_cast<char>(kResponseFlags & 0xFF);
    message[7] = 1;  // one answer
    return message.append(kAnswer.begin(), kAnswer.end());
}

bool read_exactly(int socket, char* into, size_t size) {
    for (size_t done = 0; done < size;) {
        const ssize_t count = recv(socket, into + done, size - done, 0);
        if (count <= 0) return false;
        done += static_cast<size_t>(count);
    }
    return true;
}

void answer_connection(int connection) {
    std::array<char, 2 + 65535> frame{};
    while (read_exactly(connection, frame.data(), 2)) {
        const size_t size = static_cast<unsigned char>(frame[0]) << 8 | static_cast<unsigned char>(frame[1]);
        if (size < kHeaderSize || !read_exactly(connection, frame.data() + 2, size)) break;
        const std::string reply = answer({frame.data() + 2, size});
        const std::string framed =
            std::string{static_cast<char>(reply.size() >> 8), static_cast<char>(reply.size())} + reply;
        if (send(connection, framed.data(), framed.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(framed.size())) break;
    }
    close(connection);
}

void answer_over_tcp(const sockaddr_in& address) {
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    const int on = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    require(
        bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 && listen(listener, 4096) == 0,
        "listen");
    while (true) {
        if (const int connection = accept(listener, nullptr, nullptr); connection >= 0) {
            std::thread(answer_connection, connection).detach();
        }
    }
}

[[noreturn]] void answer_all(const sockaddr_in& address) {
    const int datagrams = socket(AF_INET, SOCK_DGRAM, 0);
    require(bind(datagrams, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0, "bind");
    std::thread(answer_over_tcp, address).detach();
    std::array<char, 65536> message{};
    while (true) {
        sockaddr_in sender{};
        socklen_t length = sizeof sender;
        const ssize_t count =
            recvfrom(datagrams, message.data(), message.size(), 0, reinterpret_cast<sockaddr*>(&sender), &length);
        if (count < static_cast<ssize_t>(kHeaderSize)) continue;
        const std::string reply = answer({message.data(), static_cast<size_t>(count)});
        sendto(datagrams, reply.data(), reply.size(), 0, reinterpret_cast<const sockaddr*>(&sender), length);
    }
}

std::string query(int number) {
    const std::string label = "q" + std::to_string(number);
    std::string message{static_cast<char>(number >> 8), static_cast<char>(number), 1, 0, 0, 1, 0, 0, 0, 0, 0, 0};
    message += static_cast<char>(label.size()) + label + "\5bench\7example";
    return message.append({0, 0, 1, 0, 1});
}

// A lost or failed answer ends the run with an error, so that the time measured is that of every answer.
void ask(int port, int queries, int in_flight) {
    const int server = socket(AF_INET, SOCK_DGRAM, 0);
    const sockaddr_in address = address_of("127.0.0.1", port);
    require(connect(server, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0, "connect");
    const timeval patience{.tv_sec = 5, .tv_usec = 0};
    setsockopt(server, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
    int sent = 0;
    const auto send_next = [&] {
        const std::string message = query(sent++);
        require(send(server, message.data(), message.size(), 0) == static_cast<ssize_t>(message.size()), "send");
    };
    while (sent < in_flight && sent < queries) send_next();
    std::array<unsigned char, 65536> reply{};
    for (int answered = 0; answered < queries; ++answered) {
        const ssize_t count = recv(server, reply.data(), reply.size(), 0);
        require(count > static_cast<ssize_t>(kHeaderSize) && (reply[3] & 0xF) == 0, "an answer");
        if (sent < queries) send_next();
    }
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> words(argv + 1, argv + argc);
    if (words.at(0) == "answer") answer_all(address_of(words.at(1).c_str(), 53));
    ask(std::stoi(words.at(1)), std::stoi(words.at(2)), std::stoi(words.at(3)));
}
