// What Windows knows about an interface's Wi-Fi link.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace trace {

struct wifi_reading {
    uint32_t phy_type = 0;  // a DOT11_PHY_TYPE
    std::optional<unsigned long> channel;
    std::optional<long> signal_dbm;
    unsigned long quality_percent = 0;
    unsigned long transmit_kbps = 0;
    unsigned long receive_kbps = 0;
};

std::string wifi_reading_text(const wifi_reading& reading);

// Empty unless the interface is a connected Wi-Fi adapter.
std::string wifi_text(uint64_t luid);

}  // namespace trace
