#include "gui/settings/model/connection_type.h"

#include <algorithm>

namespace {

struct TypeName {
    ConnectionType type;
    std::string_view name;
};

constexpr TypeName kTypeNames[] = {
    {ConnectionType::OpenVPN, "openvpn"},
    {ConnectionType::Sirrow, "sirrow"},
    {ConnectionType::Shadowsocks, "shadowsocks"},
    {ConnectionType::DNS, "dns"},
    {ConnectionType::Xray, "xray"},
};

}  // namespace

ConnectionType connection_type_from_name(std::string_view name) {
    const auto* found = std::ranges::find(kTypeNames, name, &TypeName::name);
    return found == std::end(kTypeNames) ? ConnectionType::Unknown : found->type;
}

std::string_view connection_type_name(ConnectionType type) {
    const auto* found = std::ranges::find(kTypeNames, type, &TypeName::type);
    return found == std::end(kTypeNames) ? "" : found->name;
}
