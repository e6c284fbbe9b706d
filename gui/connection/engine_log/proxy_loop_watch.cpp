#include "gui/connection/engine_log/proxy_loop_watch.h"

#include "common/socket.h"
#include "common/text.h"
#include "common/utf.h"
#include "gui/connection/network_monitor.h"
#include "gui/runtime/dispatch_queue.h"
#include "gui/runtime/logger.h"
#include "gui/runtime/notification_center.h"

void ProxyLoopWatch::learn_addresses(std::string_view remotes) {
    for (const ShareableAddress& local : NetworkMonitor::instance()->shareable_addresses()) {
        const std::lock_guard lock(mutex_);
        proxy_loop_add_local_address(state_, local.ip_address);
    }

    std::vector<std::string> names;
    for (const std::string_view remote : common::words(remotes, ", ")) {
        if (const auto address = parse_ip_literal(remote)) {
            add_server(address->text());
        } else {
            names.emplace_back(remote.substr(0, remote.rfind(':')));
        }
    }
    dispatch_async(get_global_queue(), [weak = weak_from_this(), names] {
        for (const std::string& name : names) {
            if (const auto self = weak.lock()) self->look_up_server(name);
        }
    });
}

void ProxyLoopWatch::inspect(std::string_view line) {
    const auto entry = parse_xray_access_line(line);
    std::unique_lock lock(mutex_);
    if (!entry || !proxy_loop_is_loop_entry(state_, *entry)) return;
    if (!proxy_loop_note_request(state_, static_cast<int64_t>(GetTickCount64()))) return;
    const uint32_t requests = state_.loop_requests;
    lock.unlock();

    Logger::print(L"Proxy loop: another program sent %u of the VPN's own connections to %s back into it (V34A47)",
                  requests, common::to_wide(entry->destination_host).c_str());
    dispatch_async(get_global_queue(), [] { post_notification(nullptr, kProxyLoopDetected); });
}

void ProxyLoopWatch::add_server(const std::string& address) {
    const std::lock_guard lock(mutex_);
    proxy_loop_add_server_address(state_, address);
}

void ProxyLoopWatch::look_up_server(const std::string& host) {
    const common::Winsock winsock;
    const addrinfo hints{.ai_socktype = SOCK_STREAM};
    common::Owner<addrinfo*, freeaddrinfo> answers;
    if (getaddrinfo(host.c_str(), nullptr, &hints, answers.put()) != 0) return;
    for (const addrinfo* answer = answers.get(); answer; answer = answer->ai_next) {
        if (const auto address = common::to_ip_address(answer->ai_addr)) add_server(address->text());
    }
}
