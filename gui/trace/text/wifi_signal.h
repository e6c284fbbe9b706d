// A Wi-Fi reading, as the live diagnosis and the analysis judge and print it.
#pragma once

#include <string>

namespace trace {

struct wifi_signal {
    int signal_dbm = 0;  // each is negative when known
    int noise_dbm = 0;

    bool is_known() const { return signal_dbm < 0; }

    bool is_weak() const {
        constexpr int kWeakDbm = -70;
        constexpr int kLeastMarginDb = 20;
        return is_known() && (signal_dbm <= kWeakDbm || (noise_dbm < 0 && signal_dbm - noise_dbm < kLeastMarginDb));
    }

    std::string text() const {
        const std::string signal = std::to_string(signal_dbm) + " dBm";
        return noise_dbm < 0 ? signal + ", noise " + std::to_string(noise_dbm) + " dBm" : signal;
    }
};

}  // namespace trace
