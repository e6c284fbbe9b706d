#include "proxy/inbound/listener.h"

#include "proxy/inbound/front_end.h"
#include "proxy/redirect/redirector.h"

namespace drovel {
namespace {

constexpr std::chrono::milliseconds kAcceptWindow{500};
constexpr int kAlreadyListening = 0;
// A burst of a browser's lookups, a thousand queries in a few milliseconds, waits here while the loop starts the
// first of them.
constexpr int kDatagramBacklog = 1 << 20;

void create_service_listeners(service& service, Listeners& listeners) {
    endpoint& local_host = *service.local_host;
    for (SocketAddress& address : local_host.addresses) {
        address.port = local_host.port;
        if (listeners.emplace_back(service).open(address)) {
            local_host.port = address.port;
            log_intermediate(nullptr, "Service '%s' listening on %s:%u", service.name.c_str(), local_host.text.c_str(),
                             local_host.port);
            continue;
        }
        if (&address == &local_host.addresses.front()) {
            log_error(nullptr, "Couldn't create listener for service '%s': %s", service.name.c_str(),
                      socket_error_text().c_str());
        }
        listeners.pop_back();
    }
}

bool log_socket_failure(const char* what, const SocketAddress& address) {
    const int error = socket_error();
    log_error(nullptr, "%s on %s", what, address.text().c_str());
    EVUTIL_SET_SOCKET_ERROR(error);
    return false;
}

}  // namespace

bool Listener::open(SocketAddress& address) {
    return open_tcp(address) && (service_.in_type != ServiceType::dns || open_udp(address));
}

void Listener::disable() {
    switch_.hold(ListenerSwitch::Reason::stopped);
    udp_event_.reset();
}

bool Listener::open_tcp(SocketAddress& address) {
    Socket socket = open_listening_socket(address);
    if (!socket) return false;
    const auto accepted = [](evconnlistener*, evutil_socket_t client, sockaddr* client_address, int, void* self) {
        static_cast<Listener*>(self)->on_accept(Socket(client), client_address);
    };
    tcp_listener_.reset(evconnlistener_new(event_loop(), accepted, this, LEV_OPT_CLOSE_ON_FREE | LEV_OPT_CLOSE_ON_EXEC,
                                           kAlreadyListening, socket.get()));
    if (!tcp_listener_) return false;
    switch_.add(tcp_listener_.get());
    rest_.watch(tcp_listener_.get());
    const auto bound_address = local_address(socket.release());
    if (!bound_address) return log_failure("Failed to get socket name of listener");
    address.port = bound_address->port;
    return true;
}

bool Listener::open_udp(const SocketAddress& address) {
    udp_socket_ = open_socket(address.ip.is_v6, SOCK_DGRAM);
    if (!udp_socket_) return log_socket_failure("Failed to create UDP listening socket", address);
    if (!bind_socket(udp_socket_, address)) return log_socket_failure("Failed to bind UDP socket", address);
    set_receive_buffer(udp_socket_, kDatagramBacklog);
    return udp_event_
        .emplace(udp_socket_.get(), EV_READ | EV_PERSIST, [this](short) { udp_read(service_, udp_socket_); })
        .add();
}

void Listener::on_accept(Socket socket, const sockaddr* client) {
    switch_.accepted();
    rest_.accepted();
    accept_client(service_, std::move(socket), from_native(client).value_or(SocketAddress{}));
    if (service_.max_incoming_connections_per_interval != 0) limit_accept_rate();
}

// The client that fills the window is still served; then the listener rests for a window.
void Listener::limit_accept_rate() {
    const auto now = Clock::now();
    std::erase_if(recent_accepts_, [&](Clock::time_point time) { return time < now - kAcceptWindow; });
    recent_accepts_.push_back(now);
    if (recent_accepts_.size() < service_.max_incoming_connections_per_interval) return;
    recent_accepts_.clear();
    switch_.hold(ListenerSwitch::Reason::rate);
    reenable_timer_.add(kAcceptWindow);
}

bool init_services(std::list<service>& services, Listeners& listeners) {
    bool wanted = false;
    int number = 0;
    for (service& service : services) {
        log_yap(nullptr, "Initialising service %s (%d/%zu)", service.name.c_str(), ++number, services.size());
        if (service.blackhole) {
            log_error(nullptr, "Service '%s' NOT listening as it's in blackhole mode", service.name.c_str());
        } else {
            wanted = true;
            create_service_listeners(service, listeners);
        }
    }
    log_yap(nullptr, "Finished initialising services");
    if (wanted && listeners.empty()) return log_failure("No service could listen");
    return start_redirector(services) || log_failure("redirector failure");
}

}  // namespace drovel
