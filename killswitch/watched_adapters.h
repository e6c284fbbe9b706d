// Sorts the computer's adapters into tunnels and those through which traffic could leak.
#pragma once

#include "killswitch/system.h"

namespace killswitch {

class WatchedAdapters {
public:
    WatchedAdapters(System& system, std::string tunnel_pattern)
        : system_(system), tunnel_pattern_(std::move(tunnel_pattern)) {}

    // When the adapters cannot be read, what the previous scan found stays.
    void scan_adapters();

    // These look among the adapters that are up and are no tunnels. The result holds until the next scan.
    const Adapter* find_interface_by_luid(Luid luid) const;
    const Adapter* find_interface_by_friendly_name(const std::string& name) const;

    const std::vector<Luid>& tunnel_luids() const { return tunnel_luids_; }

private:
    void note_up(const Adapter& adapter);

    System& system_;
    std::string tunnel_pattern_;
    std::vector<Adapter> interfaces_;  // in the order in which they were first seen
    std::vector<Luid> tunnel_luids_;
};

}  // namespace killswitch
