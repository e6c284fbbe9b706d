// The live model's periodic passes: when a flow is announced, reported, and closed.
#include <utility>

#include "gui/trace/recording/flow_lines.h"
#include "gui/trace/recording/live_model.h"

namespace trace {

live_model::lines live_model::second_lines(double now) {
    lines out = logs_.drovel.take_pending_lines();
    for (auto& [id, socket] : sockets_) attach_socket(now, socket);

    for (auto entry = flows_.begin(); entry != flows_.end();) {
        auto& [id, flow] = *entry;
        if (flow.udp) follow_udp_destinations(now, flow, out);
        refresh_view(flow);
        if (!flow.announced && is_ready_to_announce(now, flow)) announce_flow(flow, out);

        if (!flow.announced || flow.is_live() || now - flow.ended_at < options_.linger) {
            ++entry;
            continue;
        }
        out.push_back(closing_line(now, flow, counts_of(flow), logs_));
        if (flow.route != flow_route::outside) ended_flows_.push_back(id);
        flow_ids_.erase(flow.key);
        entry = flows_.erase(entry);
    }
    return out;
}

live_model::lines live_model::state_lines(double now) {
    lines out;
    for (const auto& [id, flow] : flows_) {
        if (flow.announced && flow.is_live() && flow.route != flow_route::outside) {
            out.push_back(state_line(id, flow, counts_of(flow)));
        }
    }
    for (const uint64_t id : std::exchange(ended_flows_, {})) out.push_back("E\t" + std::to_string(id));
    logs_.prune(now);
    return out;
}

live_model::lines live_model::final_lines(double now) {
    lines out = logs_.drovel.take_pending_lines();
    for (auto& [id, flow] : flows_) {
        if (!flow.announced) announce_flow(flow, out);
        out.push_back(closing_line(now, flow, counts_of(flow), logs_));
    }
    flows_.clear();
    flow_ids_.clear();
    return out;
}

void live_model::follow_udp_destinations(double now, live_flow& flow, lines& out) const {
    for (const std::string& text : logs_.tun2proxy.udp_destinations(flow.local_port)) {
        if (flow.known_destinations.insert(text).second) flow.destinations.push_back(text);
    }
    if (!flow.announced) return;
    for (const std::string& text : flow.destinations) {
        const auto destination = flow.announced_destinations.contains(text) ? std::nullopt : split_endpoint(text);
        if (!destination) continue;
        const engine_view view = logs_.udp_view(flow.local_port, text);
        if (!view.found && now - flow.first_seen < options_.announce_wait) continue;
        out.push_back(destination_line(flow, *destination, view));
        flow.announced_destinations.insert(text);
    }
}

void live_model::refresh_view(live_flow& flow) const {
    engine_view view = logs_.engine_view_of_flow(flow);
    if (!view.found) return;
    if (flow.route == flow_route::proxy && !flow.destination) flow.destination = split_endpoint(view.destination);
    flow.view = std::move(view);
}

bool live_model::is_ready_to_announce(double now, const live_flow& flow) const {
    const double age = now - flow.first_seen;
    if (flow.route == flow_route::proxy && !flow.destination) return age >= destination_wait();
    const bool awaits_view = flow.route == flow_route::tun && options_.tun_mode && !flow.view.found;
    const bool awaits_outcome = !flow.udp && flow.view.no_outcome_yet;
    return age >= options_.announce_wait || !(awaits_view || awaits_outcome);
}

void live_model::announce_flow(live_flow& flow, lines& out) {
    if (announced_processes_.emplace(flow.pid, flow.name).second) out.push_back(process_line(flow));
    out.push_back(announcement_line(flow));
    flow.announced = true;
    if (flow.udp) flow.announced_destinations.insert(flow.destination_text());
}

}  // namespace trace
