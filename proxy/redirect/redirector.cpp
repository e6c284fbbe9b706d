#include "proxy/redirect/redirector.h"

#include <algorithm>
#include <system_error>
#include <thread>

#include "proxy/base/log.h"
#include "proxy/platform/platform.h"
#include "proxy/redirect/driver.h"
#include "proxy/redirect/filter.h"
#include "proxy/redirect/rewriter.h"

namespace drovel {
namespace {

constexpr size_t kLargestPacket = 65535;
constexpr size_t kManySkipRules = 40;
constexpr int kInvalidParameter = 87;
constexpr intptr_t kInvalidHandle = -1;

size_t count_skip_rules(const std::list<service>& services) {
    size_t count = 0;
    for (const service& service : services)
        count += service.in_type == ServiceType::redirect ? service.skip_rules.size() : 0;
    return count;
}

class Redirector {
public:
    Redirector(const WinDivertLibrary& library, const std::list<service>& services)
        : rewriter(services, library.parse_packet), library_(library) {}

    bool start(const std::string& filter, size_t skip_rules) {
        log_always(nullptr, "Setting up redirector");
        log_verbose(nullptr, "windivert config:\n%s", filter.c_str());
        report_filter_errors(filter);
        return open(filter, skip_rules) && start_worker();
    }

    // Closing the handle fails the worker's pending receive.
    void stop() {
        running_ = false;
        if (!library_.close(handle_)) log_error(nullptr, "Failed to close redirector");
        log_verbose(nullptr, "Waiting for worker 0");
        if (worker_.joinable()) worker_.join();
    }

    bool is_open() const { return handle_ != nullptr; }

    PacketRewriter rewriter;

private:
    void report_filter_errors(const std::string& filter) const {
        const char* error = "";
        unsigned position = 0;
        if (library_.check_filter(filter.c_str(), windivert::kNetworkLayer, &error, &position)) return;
        log_error(nullptr, "Error in redirector config: %s pos %u", error, position);
        log_error(nullptr, "windivert config:\n%s", filter.c_str());
    }

    bool open(const std::string& filter, size_t skip_rules) {
        void* handle = library_.open(filter.c_str(), windivert::kNetworkLayer, 0, 0);
        if (reinterpret_cast<intptr_t>(handle) != kInvalidHandle) {
            handle_ = handle;
            return true;
        }
        const int error = last_error();
        log_error(nullptr, "Failed to init redirection rules: %d", error);
        if (skip_rules > kManySkipRules && error == kInvalidParameter) {
            log_error(nullptr, "Try to reduce the number of hosts that should NOT be redirected (skip hosts)");
        }
        return false;
    }

    bool start_worker() {
        running_ = true;
        try {
            worker_ = std::thread([this] { redirect_worker(); });
            return true;
        } catch (const std::system_error&) {
            return log_failure("Failed to init redirection worker");
        }
    }

    // A captured packet that is not sent again is dropped.
    void redirect_worker() {
        prepare_thread_for_crashes();
        std::vector<uint8_t> packet(kLargestPacket);
        while (running_) {
            windivert::Address address{};
            unsigned length = 0;
            if (!library_.recv(handle_, packet.data(), kLargestPacket, &address, &length) ||
                !rewriter.rewrite({packet.data(), length}, address.direction)) {
                continue;
            }
            library_.calc_checksums(packet.data(), length, 0);
            if (!library_.send(handle_, packet.data(), length, &address, nullptr)) {
                log_error(nullptr, "Failed to reverse redirected packet: %d", last_error());
            }
        }
    }

    WinDivertLibrary library_;
    void* handle_ = nullptr;
    std::atomic<bool> running_ = false;
    std::thread worker_;
};

std::unique_ptr<Redirector> redirector;

}  // namespace

bool start_redirector(const std::list<service>& services) {
    if (std::ranges::count(services, ServiceType::redirect, &service::in_type) == 0) {
        log_verbose(nullptr, "Redirector not needed, so not loading Windivert.dll");
        return true;
    }
    const auto library = load_windivert();
    const auto filter = library ? build_filter(services) : std::nullopt;
    if (!filter) return false;
    redirector = std::make_unique<Redirector>(*library, services);
    return redirector->start(*filter, count_skip_rules(services));
}

void stop_redirector() {
    const auto stopping = std::move(redirector);
    if (!stopping || !stopping->is_open()) return;
    stopping->stop();
    unload_windivert();
    log_always(nullptr, "Closed redirector");
}

std::optional<SocketAddress> lookup_original_destination(const SocketAddress& client) {
    return redirector ? redirector->rewriter.original_destination(client) : std::nullopt;
}

}  // namespace drovel
