#include "tests/standins/iphlpapi/netlink.h"

#include <algorithm>

#include "tests/standins/linux.h"

namespace standin {
namespace {

constexpr int kNetlinkFamily = 16;
constexpr int kRawAndNotInherited = 3 | 0x80000;
constexpr int kInterrupted = -4;
constexpr size_t kFixedHeaderSize = 12;
constexpr uint16_t kRequest = 0x1, kAcknowledge = 0x4, kDump = 0x300, kCreate = 0x400;

struct MessageHeader {
    uint32_t length;
    uint16_t type;
    uint16_t flags;
    uint32_t sequence;
    uint32_t port;
};

struct AttributeHeader {
    uint16_t length;
    uint16_t type;
};

size_t aligned(size_t size) {
    return (size + 3) & ~size_t{3};
}

}  // namespace

std::string_view Message::attribute(uint16_t wanted) const {
    for (size_t at = kFixedHeaderSize; at < body.size();) {
        const auto header = value_of<AttributeHeader>(std::string_view(body).substr(at));
        if (header.type == wanted)
            return std::string_view(body).substr(at + sizeof header, header.length - sizeof header);
        at += aligned(header.length);
    }
    return {};
}

void Message::add_attribute(uint16_t attribute_type, std::string_view value) {
    body += bytes_of(AttributeHeader{static_cast<uint16_t>(sizeof(AttributeHeader) + value.size()), attribute_type});
    body += value;
}

Netlink::Netlink(uint32_t groups)
    : socket_(static_cast<int>(call_linux(LinuxCall::socket, kNetlinkFamily, kRawAndNotInherited))),
      interruption_(static_cast<int>(call_linux(LinuxCall::eventfd, 0))) {
    const uint32_t address[] = {kNetlinkFamily, 0, groups};
    call_linux(LinuxCall::bind, socket_, &address[0], sizeof address);
}

Netlink::~Netlink() {
    call_linux(LinuxCall::close, socket_);
    call_linux(LinuxCall::close, interruption_);
}

std::vector<Message> Netlink::dump(MessageType type, uint8_t family) {
    send({type, static_cast<char>(family) + std::string(kFixedHeaderSize - 1, '\0')}, kDump);
    std::vector<Message> entries;
    for (;;) {
        for (Message& message : receive()) {
            if (message.type == kDone || message.type == kError) return entries;
            entries.push_back(std::move(message));
        }
    }
}

int Netlink::change(const Message& request) {
    send(request, request.type == kNewRoute ? kAcknowledge | kCreate : kAcknowledge);
    return -value_of<int>(receive().at(0).body);
}

std::optional<std::vector<Message>> Netlink::listen() {
    PollEntry watched[] = {{socket_}, {interruption_}};
    while (call_linux(LinuxCall::poll, &watched[0], 2, -1) == kInterrupted) continue;
    if (watched[1].ready) return std::nullopt;
    return receive();
}

void Netlink::interrupt() {
    const uint64_t one = 1;
    call_linux(LinuxCall::write, interruption_, &one, sizeof one);
}

void Netlink::send(const Message& request, uint16_t flags) {
    const MessageHeader header{static_cast<uint32_t>(sizeof header + request.body.size()), request.type,
                               static_cast<uint16_t>(kRequest | flags)};
    const std::string bytes = bytes_of(header) + request.body;
    call_linux(LinuxCall::write, socket_, bytes.data(), bytes.size());
}

std::vector<Message> Netlink::receive() {
    std::string buffer(32 * 1024, '\0');
    int64_t size;
    do {
        size = call_linux(LinuxCall::read, socket_, buffer.data(), buffer.size());
    } while (size == kInterrupted);
    buffer.resize(std::max<int64_t>(size, 0));

    std::vector<Message> messages;
    for (size_t at = 0; at < buffer.size();) {
        const auto header = value_of<MessageHeader>(std::string_view(buffer).substr(at));
        messages.push_back({header.type, buffer.substr(at + sizeof header, header.length - sizeof header)});
        at += aligned(header.length);
    }
    return messages;
}

}  // namespace standin
