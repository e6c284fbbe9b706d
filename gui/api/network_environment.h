// What the API client asks of connection control, which lies above it, and what it tells it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Called from any thread. This base stands for a computer that is online and names no DNS servers.
class NetworkEnvironment {
public:
    virtual ~NetworkEnvironment() = default;

    virtual bool is_internet_available() { return true; }
    virtual std::vector<std::string> dns_servers() { return {}; }

    // The Date header of an HTTPS answer, with the wall clock (since 1970) and the tick count at its arrival.
    virtual void note_server_date(const std::string& /*date*/, const std::string& /*host*/, int64_t /*wall_ms*/,
                                  uint64_t /*ticks_ms*/) {}

    // The host's certificate is not yet or no longer valid by this computer's clock.
    virtual void note_certificate_clock_failure(const std::string& /*host*/) {}
};

// The environment must outlive its use; null restores the base.
void set_network_environment(NetworkEnvironment* environment);
NetworkEnvironment& network_environment();
