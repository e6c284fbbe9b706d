#include "common/watched_adapter.h"

#include <algorithm>

#include "common/text.h"

namespace common {
namespace {

constexpr std::string_view kIgnoredDescription = "TAP-Windows Adapter V9";
// Wintun adapters that others name, and tunshim's own, which it names after the product whatever the pattern.
constexpr std::string_view kAlwaysTunnels[] = {"wintun", "lumrel openvpn"};

bool is_tunnel(const Adapter& adapter, std::string_view tunnel_pattern, const LowerCase& lower_case) {
    const auto names_a_tunnel = [&](const std::string& name) {
        const std::string lowered = lower_case(name);
        return std::ranges::any_of(kAlwaysTunnels, [&](std::string_view part) { return contains(lowered, part); }) ||
               (!tunnel_pattern.empty() && contains(lowered, tunnel_pattern));
    };
    return names_a_tunnel(adapter.description) || names_a_tunnel(adapter.friendly_name);
}

}  // namespace

AdapterRole adapter_role(const Adapter& adapter, std::string_view tunnel_pattern, const LowerCase& lower_case) {
    if (!adapter.up || adapter.loopback || adapter.description == kIgnoredDescription) return AdapterRole::skipped;
    return is_tunnel(adapter, tunnel_pattern, lower_case) ? AdapterRole::tunnel : AdapterRole::watched;
}

}  // namespace common
