// Linux's routing socket, through which the stand-in reads, changes and watches the namespace's real routes.
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace standin {

enum MessageType : uint16_t {
    kError = 2,
    kDone = 3,
    kNewLink = 16,
    kDeleteLink = 17,
    kNewAddress = 20,
    kDeleteAddress = 21,
    kNewRoute = 24,
    kDeleteRoute = 25,
    kGetRoute = 26,
    kGetNeighbor = 30,
};

inline constexpr uint8_t kLinuxIpv4 = 2;
inline constexpr uint8_t kLinuxIpv6 = 10;

template <typename Value>
std::string bytes_of(const Value& value) {
    return {reinterpret_cast<const char*>(&value), sizeof value};
}

// Missing bytes read as zero.
template <typename Value>
Value value_of(std::string_view bytes) {
    Value value{};
    bytes.copy(reinterpret_cast<char*>(&value), sizeof value);
    return value;
}

// A fixed header of 12 bytes (routes and neighbours alike), then attributes.
struct Message {
    uint16_t type = 0;
    std::string body;

    std::string_view attribute(uint16_t wanted) const;
    void add_attribute(uint16_t attribute_type, std::string_view value);
};

class Netlink {
public:
    explicit Netlink(uint32_t groups = 0);
    Netlink(const Netlink&) = delete;
    ~Netlink();

    std::vector<Message> dump(MessageType type, uint8_t family);

    // Returns the errno.
    int change(const Message& request);

    // Waits for announcements; nothing once `interrupt` has been called.
    std::optional<std::vector<Message>> listen();
    void interrupt();

private:
    void send(const Message& request, uint16_t flags);
    std::vector<Message> receive();

    int socket_;
    int interruption_;
};

}  // namespace standin
