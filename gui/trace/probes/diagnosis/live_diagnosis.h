// Says, while the watched connection stalls, what the probes saw and where the fault most likely lies.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "gui/trace/probes/diagnosis/probe_history.h"

namespace trace {

struct diagnosis_input {
    int64_t now = 0;  // these two in seconds since 1970
    int64_t since = 0;
    const probe_history* history = nullptr;
    std::vector<std::string> path_lines;
    std::vector<std::string> xray_lines;  // those about the watched connection
    std::string china_address;
    std::string intl_address;
    int server_count = 0;
    std::map<int, std::string> hop_addresses;
    int wifi_signal = 0;  // these two in dBm; 0 when unknown
    int wifi_noise = 0;
    std::string traffic_scope;  // what the "retx" column covers
};

struct diagnosis_result {
    std::vector<std::string> lines;  // indented, without clock and line end
    std::string verdict;
};

diagnosis_result diagnose_live(const diagnosis_input& input);

}  // namespace trace
