#include "proxy/dns/health.h"

#include "proxy/base/log.h"

namespace drovel {
namespace {

constexpr unsigned kSilencesBeforeQuarantine = 3;
constexpr std::chrono::seconds kQuarantine{30};

}  // namespace

NameServerHealth::Permission NameServerHealth::ask(const std::string& servers, Clock::time_point now) {
    if (servers != servers_) {
        *this = {};
        servers_ = servers;
    }
    if (!quarantine_end_) return Permission::granted;
    if (probe_in_flight_ || now < *quarantine_end_) return Permission::refused;
    probe_in_flight_ = true;
    log_verbose(nullptr, "Checking whether name server(s) '%s' answer again", servers.c_str());
    return Permission::as_probe;
}

void NameServerHealth::record(const std::string& servers, bool answered, bool was_probe, Clock::time_point now) {
    if (was_probe) release_probe(servers);
    if (servers != servers_) return;
    if (answered) {
        if (quarantine_end_) log_warn(nullptr, "Name server(s) '%s' answer again", servers.c_str());
        silences_ = 0;
        quarantine_end_.reset();
    } else if (quarantine_end_) {
        if (was_probe) quarantine_end_ = now + kQuarantine;
    } else if (++silences_ >= kSilencesBeforeQuarantine) {
        quarantine_end_ = now + kQuarantine;
        log_error(nullptr,
                  "Name server(s) '%s' did not answer %u lookups in a row; "
                  "lookups that need them fail at once for the next %d s",
                  servers.c_str(), silences_, static_cast<int>(kQuarantine.count()));
    }
}

void NameServerHealth::release_probe(const std::string& servers) {
    if (servers == servers_) probe_in_flight_ = false;
}

}  // namespace drovel
