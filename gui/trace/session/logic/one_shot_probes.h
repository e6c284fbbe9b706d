// Decides which single connections to open: through the tunnel, to the server, and to the watched far end.
#pragma once

#include "gui/trace/session/logic/session_state.h"

namespace trace {

inline constexpr int kTicksPerSlot = 10;

// Starts the probes of the slot that begins with this tick; returns how many of them connect to the server.
size_t start_once_probes(probe_control& probes, const session_state& state, int tick);

void start_remote_probes(const session_world& world, session_state& state);

}  // namespace trace
