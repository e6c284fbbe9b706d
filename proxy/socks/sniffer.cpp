#include "proxy/socks/sniffer.h"

#include "common/text.h"
#include "proxy/base/parsing.h"
#include "proxy/net/address.h"

namespace drovel {
namespace {

constexpr uint16_t kHttpPort = 80;
constexpr uint16_t kHttpsPort = 443;
constexpr uint8_t kHandshakeRecord = 22;
constexpr uint8_t kClientHello = 1;
constexpr size_t kBeforeSessionId = 3 + 2 + 32;  // the length, the version and the random bytes
constexpr uint16_t kServerNameExtension = 0;
constexpr uint8_t kHostName = 0;

std::optional<std::string> sniff_http(std::string_view bytes) {
    while (const auto line = next_line(bytes)) {
        if (line->empty()) return "";
        if (common::starts_with_ignoring_case(*line, "Host:")) {
            return std::string(host_without_port(common::trim(cut(*line, ':').after)));
        }
    }
    return std::nullopt;
}

std::string_view first_host_name(ByteReader extension) {
    ByteReader names(extension.bytes(extension.u16()));
    while (!names.rest().empty()) {
        const uint8_t type = names.u8();
        const std::string_view name = names.bytes(names.u16());
        if (type == kHostName) return name;
    }
    return {};
}

std::string_view server_name_of(ByteReader hello) {
    if (hello.u8() != kClientHello) return {};
    hello.bytes(kBeforeSessionId);
    hello.bytes(hello.u8());   // the session id
    hello.bytes(hello.u16());  // the cipher suites
    hello.bytes(hello.u8());   // the compression methods
    ByteReader extensions(hello.bytes(hello.u16()));
    while (!extensions.rest().empty()) {
        const uint16_t type = extensions.u16();
        const std::string_view data = extensions.bytes(extensions.u16());
        if (type == kServerNameExtension) return first_host_name(ByteReader(data));
    }
    return {};
}

std::optional<std::string> sniff_tls(std::string_view bytes) {
    ByteReader record(bytes);
    const uint8_t type = record.u8();
    const uint8_t major_version = record.u8();
    record.u8();
    const uint16_t length = record.u16();
    if (record.overrun()) return std::nullopt;
    if (type != kHandshakeRecord || major_version < 3) return "";
    const std::string_view hello = record.bytes(length);
    if (record.overrun()) return std::nullopt;
    return std::string(server_name_of(ByteReader(hello)));
}

}  // namespace

bool is_sniffable_port(uint16_t port) {
    return port == kHttpPort || port == kHttpsPort;
}

std::optional<std::string> sniff_destination_host(std::string_view bytes, uint16_t port) {
    if (!is_sniffable_port(port)) return "";
    return port == kHttpPort ? sniff_http(bytes) : sniff_tls(bytes);
}

}  // namespace drovel
