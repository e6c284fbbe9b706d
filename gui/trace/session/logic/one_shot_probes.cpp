#include "gui/trace/session/logic/one_shot_probes.h"

#include <utility>

#include "gui/trace/probes/path/probe_planning.h"
#include "gui/trace/session/logic/probe_labels.h"

namespace trace {
namespace {

constexpr int kSimpleTicksPerNewConnection = 30;

std::vector<planned_connect> plan_connects(const session_state& state, int tick) {
    if (!servers_answer_tcp(state.connection)) return {};
    const auto count = static_cast<int>(state.servers.size());
    if (state.simple_probing)
        return plan_simple_connects(tick / kTicksPerSlot, count, static_cast<int>(state.followed_server));
    std::vector<planned_connect> plan;
    for (int index = 0; index < count; ++index) plan.push_back({index, connect_probe_offset(index + 1, count)});
    return plan;
}

}  // namespace

size_t start_once_probes(probe_control& probes, const session_state& state, int tick) {
    if (state.connection.tunnel_can_be_probed() &&
        (!state.simple_probing || tick % kSimpleTicksPerNewConnection == 0)) {
        probes.start_http_probe(label::kNewConnection, state.connection.proxy);
    }
    const std::vector<planned_connect> plan = plan_connects(state, tick);
    for (const planned_connect& entry : plan) {
        const probe_target& server = state.servers[entry.target];
        probes.start_connect_probe(
            label::connect(entry.target),
            {server.ip, server.port, state.uplink.source_for(server.ip), state.uplink.if_index, entry.offset});
    }
    return plan.size();
}

void start_remote_probes(const session_world& world, session_state& state) {
    const connection_snapshot& connection = state.connection;
    if (!state.watched || !connection.is_connected()) return;
    const endpoint& remote = state.watched.identity.remote;

    if (state.watched.identity.protocol != "tcp") {
        if (connection.is_openvpn() || std::exchange(state.watched.udp_note_written, true)) return;
        world.out.write_note(
            "the watched connection uses UDP: through Xray its remote server cannot be probed without the app's own "
            "protocol");
    } else if (connection.is_openvpn()) {
        const auto target = parse_host_address(remote.host);
        if (target)
            world.probes.start_connect_probe(label::kRemoteConnect, {*target, static_cast<uint16_t>(remote.port)});
    } else if (!connection.listener.host.empty()) {
        world.probes.start_socks_probe(label::kRemoteConnect, connection.listener, remote);
    }
}

}  // namespace trace
