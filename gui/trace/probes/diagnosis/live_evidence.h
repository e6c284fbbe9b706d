// The figures that the live diagnosis judges by, and the detail lines that show them.
#pragma once

#include "gui/trace/probes/diagnosis/live_diagnosis.h"
#include "gui/trace/probes/diagnosis/path_lines.h"
#include "gui/trace/probes/diagnosis/xray_events.h"
#include "gui/trace/text/wifi_signal.h"

namespace trace {

struct live_evidence {
    ::probe_stats router, server, china, abroad, tunnel;
    ::probe_stats new_connections, remote_probe, remote_ping;
    ::probe_stats received, retransmitted, unacked, backoff;
    int address_sent = 0;  // the server's addresses one by one, less the dead ones
    int address_loss = kUnmeasured;
    path_loss_summary path;
    xray_event_counts xray;
    wifi_signal wifi;
    std::string loss_hop_text;  // "hop 4 (10.0.0.1)"
};

live_evidence gather_evidence(const diagnosis_input& input);
std::vector<std::string> detail_lines(const diagnosis_input& input, const live_evidence& evidence);

}  // namespace trace
