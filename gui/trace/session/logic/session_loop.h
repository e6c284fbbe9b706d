// The schedule of a trace session: what happens at its start and in each of its one-second ticks.
#pragma once

#include "gui/trace/session/logic/connection_watch.h"
#include "gui/trace/session/logic/result_line.h"

namespace trace {

// It never waits for the next tick: its owner does, and stops the probes in the end.
class session_loop {
public:
    session_loop(const session_world& world, bool simple_probing) : world_(world), state_{simple_probing} {}

    void start();
    void tick();

private:
    void note_gap();
    bool refresh_connection();
    void adapt_to_connection();
    void refresh_network();
    void update_path_context();
    void refresh_recorder();
    void check_minute();

    session_world world_;
    session_state state_;
    probe_streams streams_{world_, state_};
    result_line results_{world_, state_, streams_};
    connection_watch watch_{world_, state_, streams_};

    int tick_ = 0;
    std::optional<double> previous_tick_at_;
    std::optional<int64_t> minute_;
    bool has_sample_ = false;
    std::optional<std::string> noted_uplink_;
    std::optional<std::string> noted_tunnel_;
};

}  // namespace trace
