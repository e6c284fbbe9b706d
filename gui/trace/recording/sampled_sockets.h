// Compares each round's sockets with the last round's, and tells the live model only what changed.
#pragma once

#include <map>
#include <string>

#include "gui/trace/recording/live_model.h"

namespace trace {

class sampled_sockets {
public:
    explicit sampled_sockets(live_model& model) : model_(model) {}

    // A sample without statistics keeps those that its socket had before.
    void record_socket(double now, socket_sample sample);

    // Reports the sockets as gone that this round did not record.
    void end_round(double now);

private:
    struct known_socket {
        socket_sample sample;
        uint64_t last_round = 0;
    };

    live_model& model_;
    std::map<std::string, known_socket> sockets_;
    uint64_t round_ = 0;
    uint64_t next_sample_id_ = 1;
};

}  // namespace trace
