#include "proxy/dns/ares_query.h"

#include <event2/event.h>

#include <cstring>

#include "common/text.h"
#include "proxy/dns/name_servers.h"
#include "proxy/net/socket.h"

namespace drovel {
namespace {

using namespace std::chrono_literals;

constexpr size_t kMostSockets = 16;
constexpr timeval kLongestWait{1, 500'000};
constexpr auto kWaitInPlaceOfNone = 250ms;

void bind_to_source(ares_channel channel) {
    if (const auto& address = dns_binding.dns_bind4) {
        uint32_t number = 0;
        std::memcpy(&number, address->bytes.data(), sizeof number);
        ares_set_local_ip4(channel, ntohl(number));
    }
    if (const auto& address = dns_binding.dns_bind6) ares_set_local_ip6(channel, address->bytes.data());
}

}  // namespace

struct resolv_query::Method {
    std::chrono::milliseconds timeout;
    int tries;
    const char* lookups;
    const char* refusal;
    bool own_servers_only = false;  // the system's name servers and search domains are not read
};

// The channel's end calls back into the other members.
resolv_query::~resolv_query() {
    channel_.reset();
}

void resolv_query::ask_hosts_file(const std::string& name) {
    if (open({800ms, 2, "f", "Failed to initialise c-ares options"}, "")) get_addresses(name);
    make_progress();
}

void resolv_query::ask_name_servers(const std::string& name, const std::string& servers) {
    if (open({800ms, 2, "b", "Failed to initialise c-are  options"}, servers)) get_addresses(name);
    make_progress();
}

void resolv_query::relay(std::string_view query, const std::string& server) {
    const auto answered = [](void* self, int status, int, unsigned char* answer, int size) {
        Result& result = static_cast<resolv_query*>(self)->result_.emplace(Result{status});
        if (status == ARES_SUCCESS) result.answer = common::as_text({answer, static_cast<size_t>(size)});
    };
    if (open({400ms, 4, "b", "Failed to initialise c-ares options", true}, server)) {
        ares_send(channel_.get(), common::as_bytes(query).data(), static_cast<int>(query.size()), answered, this);
    }
    make_progress();
}

bool resolv_query::open(const Method& method, const std::string& servers) {
    ares_options options{};
    options.timeout = static_cast<int>(method.timeout.count());
    options.tries = method.tries;
    options.lookups = const_cast<char*>(method.lookups);
    options.sock_state_cb_data = this;
    options.sock_state_cb = [](void* self, ares_socket_t socket, int readable, int writable) {
        static_cast<resolv_query*>(self)->on_socket_state(socket, readable != 0, writable != 0);
    };
    int mask = ARES_OPT_TIMEOUTMS | ARES_OPT_TRIES | ARES_OPT_SOCK_STATE_CB | ARES_OPT_LOOKUPS;
    // Reading the system's settings is most of what a channel costs to open on Windows, and a relayed query needs
    // none of them: its one server is set below. c-ares reads them unless it is given a server to start with.
    in_addr placeholder{};
    if (method.own_servers_only) {
        options.servers = &placeholder;
        options.nservers = 1;
        options.ndomains = 0;
        mask |= ARES_OPT_SERVERS | ARES_OPT_DOMAINS;
    }
    int status = ares_init_options(channel_.put(), &options, mask);
    if (status != ARES_SUCCESS) {
        log_error(context_, "%s: %s", method.refusal, ares_strerror(status));
    } else if (!servers.empty() &&
               (status = ares_set_servers_ports_csv(channel_.get(), servers.c_str())) != ARES_SUCCESS) {
        log_error(context_, "Failed to initialise c-ares nameservers: %s", ares_strerror(status));
        log_error(context_, "used servers are '%s'", servers.c_str());
    }
    if (status != ARES_SUCCESS) {
        result_ = Result{status};
        return false;
    }
    bind_to_source(channel_.get());
    const auto created = [](ares_socket_t socket, int, void* self) {
        return static_cast<resolv_query*>(self)->on_socket_created(socket);
    };
    ares_set_socket_callback(channel_.get(), created, this);
    return true;
}

void resolv_query::get_addresses(const std::string& name) {
    const auto answered = [](void* self, int status, int, ares_addrinfo* answers) {
        const common::Pointer<ares_addrinfo, ares_freeaddrinfo> owner(answers);
        Result& result = static_cast<resolv_query*>(self)->result_.emplace(Result{status});
        for (const ares_addrinfo_node* node = answers ? answers->nodes : nullptr; node; node = node->ai_next) {
            if (const auto address = from_native(node->ai_addr)) result.addresses.push_back(*address);
        }
    };
    const ares_addrinfo_hints hints{.ai_family = AF_UNSPEC, .ai_socktype = SOCK_STREAM, .ai_protocol = IPPROTO_TCP};
    ares_getaddrinfo(channel_.get(), name.c_str(), nullptr, &hints, answered, this);
}

int resolv_query::on_socket_created(ares_socket_t socket) {
    if (sockets_.size() >= kMostSockets) {
        log_error(context_, "resolv fd overflow");
        return -1;
    }
    sockets_.try_emplace(socket);
    return ARES_SUCCESS;
}

void resolv_query::on_socket_state(ares_socket_t socket, bool readable, bool writable) {
    const auto slot = sockets_.find(socket);
    if (slot == sockets_.end()) return log_warn(context_, "resolv state change for unknown socket");
    if (!readable && !writable) {
        sockets_.erase(slot);
        return;
    }
    const auto ready = [this, socket](short what) {
        process(what & EV_READ ? socket : ARES_SOCKET_BAD, what & EV_WRITE ? socket : ARES_SOCKET_BAD);
    };
    slot->second.emplace(socket, EV_PERSIST | (readable ? EV_READ : 0) | (writable ? EV_WRITE : 0), ready).add();
}

void resolv_query::process(ares_socket_t readable, ares_socket_t writable) {
    ares_process_fd(channel_.get(), readable, writable);
    make_progress();
}

// The result is handed on from here, where c-ares is not in the middle of a call.
void resolv_query::make_progress() {
    if (result_) {
        timer_.remove();
        channel_.reset();
        return std::exchange(on_done_, nullptr)(std::move(*result_));
    }
    timeval longest = kLongestWait;
    timeval asked{};
    const timeval* next = ares_timeout(channel_.get(), &longest, &asked);
    std::chrono::microseconds wait = std::chrono::seconds(next->tv_sec) + std::chrono::microseconds(next->tv_usec);
    if (wait < 1ms) {
        log_yap(context_, "Resetting resolv timeout to 250k (was %d)", static_cast<int>(wait.count()));
        wait = kWaitInPlaceOfNone;
    }
    timer_.add(wait);
}

}  // namespace drovel
