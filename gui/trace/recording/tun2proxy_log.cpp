#include "gui/trace/recording/tun2proxy_log.h"

#include "gui/trace/text/endpoint.h"
#include "gui/trace/text/scan.h"

namespace trace {
namespace {

// "7 TCP 10.0.0.33:50000 -> 192.0.2.1:443: details"
struct session_line {
    std::string id;
    tun2proxy_session session;
    std::string_view details;
};

std::optional<session_line> parse_session_line(double now, std::string_view text) {
    const std::string_view described = after(text, " ").value_or("");
    const std::string_view endpoints = after(described, " ").value_or("");
    const auto local = split_endpoint(word_at(endpoints));
    const auto remote = after(endpoints, " -> ");
    if (!local || !remote) return std::nullopt;
    return session_line{std::string(word_at(text)),
                        {.last_seen = now,
                         .udp = word_at(described) == "UDP",
                         .local_port = local->port,
                         .remote_endpoint = std::string(without_suffix(word_at(*remote), ":"))},
                        after(*remote, ": ").value_or("")};
}

}  // namespace

void tun2proxy_log::read_tun2proxy_line(double now, std::string_view line) {
    if (const auto beginning = after(line, "Beginning #")) {
        if (const auto read = parse_session_line(now, *beginning)) read_beginning(read->id, read->session);
    } else if (const auto ending = after(line, "Ending #")) {
        read_ending(now, *ending);
    } else if (const auto socket = after(line, "Proxy socket of #")) {
        if (const auto read = parse_session_line(now, *socket))
            read_proxy_socket(read->id, read->session, read->details);
    }
}

// A restarted tun2proxy numbers its sessions anew, so nothing of an earlier one with this id may stay.
void tun2proxy_log::read_beginning(const std::string& id, const tun2proxy_session& named) {
    session_record& session = sessions_[id];
    release_ports(id, session);
    session = {named};
    if (!session.udp) {
        tcp_ports_[session.local_port] = id;
    } else if (!tun2proxy_udp_session(session.local_port, session.remote_endpoint)) {
        session.order = ++last_order_;
        list(id, session);
    }
}

void tun2proxy_log::read_proxy_socket(const std::string& id, const tun2proxy_session& named, std::string_view sockets) {
    session_record& session = sessions_.try_emplace(id, session_record{named}).first->second;
    unlist(session);
    session.last_seen = named.last_seen;
    session.udp = named.udp;
    session.remote_endpoint = named.remote_endpoint;
    list(id, session);

    const auto proxy = sockets.starts_with('(') ? std::nullopt : split_endpoint(word_at(sockets));
    if (proxy) session.proxy_port = proxy->port;
    const auto relay = split_endpoint(without_suffix(word_at(after(sockets, "(UDP ").value_or("")), ")"));
    if (relay) session.udp_port = relay->port;
}

void tun2proxy_log::read_ending(double now, std::string_view text) {
    session_record* session = find_value(sessions_, std::string(word_at(text)));
    const std::string_view sent = after(text, " with (Ok(").value_or("");
    const auto received = after(sent, "), Ok(");
    if (!session || !received) return;
    session->last_seen = now;
    session->final_counts = {.bytes_in = leading_integer<uint64_t>(*received),
                             .bytes_out = leading_integer<uint64_t>(sent)};
}

void tun2proxy_log::list(const std::string& id, const session_record& session) {
    if (session.order != 0) udp_sessions_[{session.local_port, session.remote_endpoint, session.order}] = id;
}

void tun2proxy_log::unlist(const session_record& session) {
    udp_sessions_.erase({session.local_port, session.remote_endpoint, session.order});
}

void tun2proxy_log::release_ports(const std::string& id, const session_record& session) {
    unlist(session);
    const std::string* holder = find_value(tcp_ports_, session.local_port);
    if (holder && *holder == id) tcp_ports_.erase(session.local_port);
}

const tun2proxy_session* tun2proxy_log::tcp_session(int local_port) const {
    const std::string* id = find_value(tcp_ports_, local_port);
    return id ? &sessions_.at(*id) : nullptr;
}

const tun2proxy_session* tun2proxy_log::tun2proxy_udp_session(int local_port,
                                                              const std::string& remote_endpoint) const {
    const auto first = udp_sessions_.lower_bound({local_port, remote_endpoint, 0});
    if (first == udp_sessions_.end()) return nullptr;
    const session_record& session = sessions_.at(first->second);
    return session.local_port == local_port && session.remote_endpoint == remote_endpoint ? &session : nullptr;
}

std::vector<std::string> tun2proxy_log::udp_destinations(int local_port) const {
    std::map<uint64_t, std::string_view> by_order;
    const auto end = udp_sessions_.lower_bound({local_port + 1, "", 0});
    for (auto entry = udp_sessions_.lower_bound({local_port, "", 0}); entry != end; ++entry) {
        const auto& [port, remote_endpoint, order] = entry->first;
        by_order[order] = remote_endpoint;
    }
    std::vector<std::string> destinations;
    for (const auto& [order, remote_endpoint] : by_order) destinations.emplace_back(remote_endpoint);
    return destinations;
}

void tun2proxy_log::prune(double now) {
    const auto is_stale = [&](const auto& entry) { return now - entry.second.last_seen > kRecordLifeSeconds; };
    for (const auto& entry : sessions_) {
        if (is_stale(entry)) release_ports(entry.first, entry.second);
    }
    std::erase_if(sessions_, is_stale);
}

}  // namespace trace
