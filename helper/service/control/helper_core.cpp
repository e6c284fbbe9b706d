#include "helper/service/control/helper_core.h"

#include "helper/service/control/com_security.h"
#include "helper/service/dispatch/command_rules.h"
#include "helper/service/log.h"
#include "ipc/helper_pipe.h"

namespace helper {
namespace {

using namespace std::chrono_literals;

constexpr unsigned kClaimAttempts = 40;
constexpr auto kClaimRetryInterval = 250ms;
constexpr auto kStopEventAllowance = 200ms;

// A helper that has just stopped may hold the name a little longer.
common::Handle create_first_instance() {
    for (unsigned attempt = 1;; ++attempt) {
        if (common::Handle instance = ipc::create_helper_pipe_instance(true)) return instance;
        const DWORD error = GetLastError();
        log("cannot claim the helper pipe (attempt %u): %lu", attempt, error);
        if (attempt == kClaimAttempts) {
            log("cannot create the helper pipe (%lu); the helper will not serve requests", error);
            return {};
        }
        lumrel::lumrel_msleep(kClaimRetryInterval);
    }
}

void join(common::Handle& thread, DWORD timeout_ms) {
    if (thread) WaitForSingleObject(thread.get(), timeout_ms);
    thread.reset();
}

}  // namespace

HelperCore::HelperCore()
    : auth_(peer_identity_init()),
      server_({.on_connect = std::bind_front(&Dispatcher::check_peer, &dispatcher_),
               .on_request = std::bind_front(&Dispatcher::start_request_worker, &dispatcher_),
               .on_cancel = std::bind_front(&Dispatcher::cancel_request, &dispatcher_),
               .on_disconnect = std::bind_front(&LibraryState::owner_disconnected, &library_)},
              stop_event_, {}, slots_kept_for_accepted_clients(auth_.get_peer_identity().enabled)),
      library_(server_, stop_event_),
      dispatcher_(library_, auth_) {
    auth_.log_peer_auth_policy();
}

HelperCore* HelperCore::helper_init() {
    static HelperCore* const core = [] {
        lumrel::lumrel_set_log_level(static_cast<uint32_t>(lumrel::kOrdinary));
        set_com_security();
        return new HelperCore;
    }();
    return core->stop_event_ && core->library_ && core->server_ ? core : nullptr;
}

bool HelperCore::claim_helper_pipe() {
    common::Handle instance = create_first_instance();
    if (!instance) return false;
    maintenance_thread_ = lumrel::start_thread_and_wait([this] { library_.reset_thread(); });
    if (!maintenance_thread_ || !start_accept_threads(std::move(instance))) return false;
    const ipc::VersionReply& version = ipc::kHelperVersion;
    log("helper %u.%u.%u serving IPC protocol %u", version.major, version.minor, version.patch, version.protocol);
    return true;
}

// Only the first slot, which gets the claimed instance, is indispensable.
bool HelperCore::start_accept_threads(common::Handle first_instance) {
    for (size_t slot = 0; slot < accept_threads_.size(); ++slot) {
        const auto instance = std::make_shared<common::Handle>(std::exchange(first_instance, {}));
        const auto connected = std::make_shared<Event>();
        if (*connected) {
            accept_threads_[slot] = lumrel::start_thread_and_wait(
                [this, instance, connected] { server_.accept_helper_pipe(std::move(*instance), *connected); });
        }
        if (accept_threads_[slot]) continue;
        log("cannot start accept slot %zu: %lu", slot, GetLastError());
        if (slot == 0) return false;
    }
    return true;
}

void HelperCore::start_teardown_thread(std::string reason, std::chrono::milliseconds budget) {
    const std::lock_guard lock(teardown_mutex_);
    if (teardown_) return;
    teardown_ = Teardown{std::move(reason), budget};
    library_.lock().begin_teardown();
    teardown_->thread = lumrel::start_thread_and_wait([this] { helper_shutdown(); });
    if (teardown_->thread) return;
    teardown_->left_to_waiter = true;
    log("shutdown (%s): cannot start the teardown thread (%lu); the waiting thread runs the teardown",
        teardown_->reason.c_str(), GetLastError());
}

bool HelperCore::wait_teardown(std::chrono::milliseconds limit) {
    std::unique_lock lock(teardown_mutex_);
    if (!teardown_) return true;
    const HANDLE thread = teardown_->thread.get();
    const bool run_here = std::exchange(teardown_->left_to_waiter, false);
    lock.unlock();

    if (run_here) helper_shutdown();
    return !thread || WaitForSingleObject(thread, static_cast<DWORD>(limit.count())) == WAIT_OBJECT_0;
}

void HelperCore::helper_shutdown() {
    const lumrel::stopwatch watch;
    const std::string& reason = teardown_->reason;
    const std::chrono::milliseconds budget = teardown_->budget;
    log("shutdown (%s): budget %lld ms, %zu session(s)", reason.c_str(), budget.count(), server_.session_count());
    announce_stop();

    stop_event_.set();
    for (common::Handle& thread : accept_threads_) join(thread, watch.remaining(budget));
    log("shutdown: accept slots stopped after %llu ms", watch.elapsed_ms());

    server_.close_all_sessions(budget / 3);
    log("shutdown: sessions closed after %llu ms", watch.elapsed_ms());

    join(maintenance_thread_, watch.remaining(budget));
    log("shutdown: maintenance thread stopped after %llu ms", watch.elapsed_ms());

    library_.shutdown_reset(reason, budget);
    server_.deinit();
    log("shutdown (%s) finished in %llu ms", reason.c_str(), watch.elapsed_ms());
}

void HelperCore::announce_stop() {
    server_.broadcast_event(ipc::HelperEvent::service_stopping);
    const lumrel::stopwatch watch;
    const std::vector<SessionPtr> sessions = server_.snapshot_sessions();
    size_t drained = 0;
    for (const SessionPtr& session : sessions) {
        if (session->output().wait_drained(std::chrono::milliseconds(watch.remaining(kStopEventAllowance)))) ++drained;
    }
    log("shutdown: stop event written to %zu of %zu session(s) after %llu ms", drained, sessions.size(),
        watch.elapsed_ms());
}

}  // namespace helper
