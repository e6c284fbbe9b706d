#include "gui/helperclient/listening_address.h"

#include <nlohmann/json.hpp>

#include "common/json_reading.h"
#include "common/text.h"
#include "gui/runtime/logger.h"

namespace {

constexpr wchar_t kInvalidData[] = L"Helper app returned invalid data";

std::nullopt_t refuse(const wchar_t* complaint) {
    Logger::print(L"%s", complaint);
    return std::nullopt;
}

std::optional<ListeningAddress> read_listener(const std::string& kind, const nlohmann::json& listener) {
    if (!listener.contains("host")) return refuse(kInvalidData);
    const nlohmann::json& host = listener["host"];
    if (!host.is_string()) return refuse(L"Helper app did not return a listening host");

    if (!listener.contains("port")) return refuse(kInvalidData);
    const nlohmann::json& port = listener["port"];
    if (!port.is_number_unsigned() || port.get<uint64_t>() > UINT16_MAX) {
        return refuse(L"Helper app did not return a listening port");
    }

    if (kind != "socks" && kind != "http") return refuse(kInvalidData);
    const ListeningProtocol protocol = kind == "http" ? ListeningProtocol::Http : ListeningProtocol::Socks;
    return ListeningAddress{protocol, host.get<std::string>(), port.get<uint16_t>()};
}

}  // namespace

std::optional<std::vector<ListeningAddress>> parse_listening_addresses(std::string_view json) {
    const nlohmann::json kinds = common::parse_json(json);
    if (!kinds.is_object()) return refuse(kInvalidData);

    std::vector<ListeningAddress> addresses;
    for (const auto& [kind, listeners] : kinds.items()) {
        if (!listeners.is_array()) return refuse(L"Helper app returned incorrectly formatted data");
        for (const nlohmann::json& listener : listeners) {
            auto address = read_listener(common::lower(kind), listener);
            if (!address) return std::nullopt;
            addresses.push_back(std::move(*address));
        }
    }
    return addresses;
}
