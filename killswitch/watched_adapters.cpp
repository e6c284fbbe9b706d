#include "killswitch/watched_adapters.h"

#include <algorithm>

#include "common/format.h"

namespace killswitch {

void WatchedAdapters::scan_adapters() {
    const auto [adapters, error] = system_.adapters();
    if (error) return system_.log("GetAdaptersAddresses failed: " + std::to_string(error));

    for (Adapter& known : interfaces_) known.up = false;
    tunnel_luids_.clear();
    const common::LowerCase lower_case = [this](const std::string& text) { return system_.lower_case(text); };
    for (const Adapter& adapter : adapters) {
        switch (common::adapter_role(adapter, tunnel_pattern_, lower_case)) {
            case common::AdapterRole::skipped: break;
            case common::AdapterRole::tunnel: tunnel_luids_.push_back(adapter.luid); break;
            case common::AdapterRole::watched: note_up(adapter); break;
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
