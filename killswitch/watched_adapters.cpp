#include "killswitch/watched_adapters.h"

#include <algorithm>

#include "common/format.h"
#include "common/text.h"

namespace killswitch {
namespace {

constexpr std::string_view kIgnoredDescription = "TAP-Windows Adapter V9";
// Wintun adapters that others name, and tunshim's own, which it names after the product whatever the pattern.
constexpr std::string_view kAlwaysTunnels[] = {"wintun", "lumrel openvpn"};

}  // namespace

void WatchedAdapters::scan_adapters() {
    const auto [adapters, error] = system_.adapters();
    if (error) return system_.log("GetAdaptersAddresses failed: " + std::to_string(error));

    for (Adapter& known : interfaces_) known.up = false;
    tunnel_luids_.clear();
    for (const Adapter& adapter : adapters) {
        if (!adapter.up || adapter.loopback || adapter.description == kIgnoredDescription) continue;
        if (is_tunnel(adapter)) {
            tunnel_luids_.push_back(adapter.luid);
        } else {
            note_up(adapter);
        }
    }
    for (const Adapter& known : interfaces_) {
        if (!known.up) system_.log("adapter gone: " + known.friendly_name);
    }
    std::erase_if(interfaces_, [](const Adapter& known) { return !known.up; });
}

const Adapter* WatchedAdapters::find_interface_by_luid(Luid luid) const {
    const auto found = std::ranges::find(interfaces_, luid, &Adapter::luid);
    return found == interfaces_.end() ? nullptr : &*found;
}

const Adapter* WatchedAdapters::find_interface_by_friendly_name(const std::string& name) const {
    const auto found = std::ranges::find(interfaces_, system_.lower_case(name), [this](const Adapter& adapter) {
        return system_.lower_case(adapter.friendly_name);
    });
    return found == interfaces_.end() ? nullptr : &*found;
}

bool WatchedAdapters::is_tunnel(const Adapter& adapter) const {
    const auto names_a_tunnel = [this](const std::string& name) {
        const std::string lowered = system_.lower_case(name);
        return std::ranges::any_of(kAlwaysTunnels,
                                   [&](std::string_view part) { return common::contains(lowered, part); }) ||
               (!tunnel_pattern_.empty() && common::contains(lowered, tunnel_pattern_));
    };
    return names_a_tunnel(adapter.description) || names_a_tunnel(adapter.friendly_name);
}

void WatchedAdapters::note_up(const Adapter& adapter) {
    if (const auto known = std::ranges::find(interfaces_, adapter.name, &Adapter::name); known != interfaces_.end()) {
        *known = adapter;
        return;
    }
    interfaces_.push_back(adapter);
    system_.log(common::format("adapter up: %s (%s, if %u)", adapter.friendly_name.c_str(), adapter.description.c_str(),
                               adapter.index));
}

}  // namespace killswitch
