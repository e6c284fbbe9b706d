// Reads the computer's sockets, and hands those of the user's programs to the live model.
#pragma once

#include <map>
#include <string>

#include "gui/trace/probes/socket_tables.h"
#include "gui/trace/recording/recorder_config.h"
#include "gui/trace/recording/sampled_sockets.h"
#include "gui/trace/recording/windows_processes.h"

namespace trace {

class socket_sampler {
public:
    socket_sampler(const recorder_config& config, live_model& model)
        : config_(config), model_(model), sockets_(model) {}

    // The sockets of the first round count as open before the trace.
    void sample(double now);

private:
    std::set<endpoint> listeners(double now, const std::vector<tcp_connection>& connections);
    void sample_connection(double now, const tcp_connection& connection, bool with_statistics);
    std::optional<socket_sample> sample_of(double now, uint32_t pid, const socket_address& local, int local_port);
    std::string adapter_name_of(double now, const std::string& address);
    void refresh_adapters(double now, double oldest_allowed);

    const recorder_config& config_;
    live_model& model_;
    windows_processes windows_;
    process_table processes_{windows_};
    sampled_sockets sockets_;
    double statistics_time_ = -10;
    std::map<std::string, std::string> adapter_names_;
    double adapters_time_ = -100;
};

}  // namespace trace
