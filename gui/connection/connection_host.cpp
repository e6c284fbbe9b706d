#include "gui/connection/connection_host.h"

namespace {

std::atomic<ConnectionHost*> installed_host = nullptr;

}  // namespace

void set_connection_host(ConnectionHost* host) {
    installed_host = host;
}

ConnectionHost& connection_host() {
    static auto* const base = new ConnectionHost;
    ConnectionHost* const host = installed_host;
    return host ? *host : *base;
}
