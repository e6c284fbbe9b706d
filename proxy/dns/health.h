// Keeps lookups from waiting on name servers that do not answer: after three silences they rest for a while.
#pragma once

#include "proxy/base/state.h"

namespace drovel {

// It watches the servers that were asked last; other servers start with a clean record.
class NameServerHealth {
public:
    enum class Permission { refused, granted, as_probe };

    Permission ask(const std::string& servers, Clock::time_point now);
    void record(const std::string& servers, bool answered, bool was_probe, Clock::time_point now);

    // The probe has ended, with or without an outcome.
    void release_probe(const std::string& servers);

private:
    std::string servers_;
    unsigned silences_ = 0;
    std::optional<Clock::time_point> quarantine_end_;
    bool probe_in_flight_ = false;
};

}  // namespace drovel
