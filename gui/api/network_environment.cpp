#include "gui/api/network_environment.h"

#include <atomic>

namespace {

std::atomic<NetworkEnvironment*> installed_environment = nullptr;

}  // namespace

void set_network_environment(NetworkEnvironment* environment) {
    installed_environment = environment;
}

NetworkEnvironment& network_environment() {
    static auto* const base = new NetworkEnvironment;  // never destroyed: workers may outlive main
    NetworkEnvironment* installed = installed_environment;
    return installed ? *installed : *base;
}
