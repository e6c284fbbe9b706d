// HelperApp: what happens on the probe queue (the availability probe, the helper's events, the loss of the pipe),
// and the kill switch's cached state.
#include "gui/helperclient/helper_app.h"
#include "gui/helperclient/helper_connection.h"
#include "gui/runtime/dispatch_timer.h"
#include "gui/runtime/logger.h"
#include "gui/runtime/notification_center.h"
#include "gui/runtime/product.h"
#include "gui/runtime/text.h"

using ipc::HelperEvent;
using std::chrono::milliseconds;
using Failure = HelperApp::AvailabilityFailure;

namespace {

unsigned retry_delay_seconds(uint32_t earlier_failures) {
    constexpr unsigned kDelays[] = {2, 4, 8, 16, 32, 60};
    return kDelays[std::min<size_t>(earlier_failures, std::size(kDelays) - 1)];
}

// Trying again by itself would ask for administrator approval again.
bool waits_for_user(Failure failure) {
    return failure == Failure::installation_cancelled || failure == Failure::installation_failed;
}

// For example "2.3 s".
std::wstring seconds_text(milliseconds duration) {
    const auto count = static_cast<unsigned long long>(duration.count());
    return format_wide(L"%llu.%llu s", count / 1000, count % 1000 / 100);
}

// Events may be longer than what is read of them.
template <ipc::Payload Value>
std::optional<Value> leading(ipc::ByteView payload) {
    return ipc::decode_payload<Value>(payload.first(std::min(payload.size(), sizeof(Value))));
}

}  // namespace

// A job that does nothing once this object is gone.
std::function<void()> HelperApp::job(std::function<void(HelperApp&)> action) {
    return [weak = weak_from_this(), action = std::move(action)] {
        if (const auto self = weak.lock()) action(*self);
    };
}

void HelperApp::request_probe() {
    if (application_quitting || probe_pending_.exchange(true)) return;
    dispatch_async(*probe_queue_, job(&HelperApp::probe));
}

bool HelperApp::is_checking_availability() const {
    return haltmere_state_ == HaltmereState::unknown && probe_pending_ && !waits_for_user(failure_);
}

void HelperApp::reset_availability() {
    installation_refused_ = false;
    cancel_probe_retry();
    probe_pending_ = false;
}

void HelperApp::probe() {
    if (application_quitting) {
        probe_pending_ = false;
        return;
    }
    if (retry_attempts_ == 0) {
        probe_start_ = hooks_.now();
        Logger::print(L"Checking VPN helper availability");
    }

    // This one command connects, claims and configures the helper, and then shows that it is alive.
    const uint32_t wishes_ended = haltmere_wishes_ended();
    const HaltmereState state = haltmere_active();
    const Failure failure = failure_;

    if (application_quitting) {
        probe_pending_ = false;
    } else if (waits_for_user(failure)) {
        // The probe stays pending, so that none runs before reset_availability.
        Logger::print(L"Helper installation %s; not retrying until the next connection attempt",
                      failure == Failure::installation_cancelled ? L"was canceled" : L"failed");
        post_notification(this, kHelperStateChanged);
    } else if (failure != Failure::none) {
        schedule_probe_retry(failure);
    } else if (state == HaltmereState::unknown) {
        schedule_probe_retry(Failure::not_reachable);
    } else {
        // One found on before this run let go of any is an earlier run's, left to protect: this program's to keep,
        // as one that it armed itself. One found on after a stop that failed is still one that the user let go of.
        if (state == HaltmereState::active && wishes_ended == 0) want_haltmere(wishes_ended);
        report_ready(state);
        if (state == HaltmereState::inactive) arm_haltmere_again(wishes_ended);
    }
}

void HelperApp::report_ready(HaltmereState state) {
    const std::wstring elapsed = seconds_text(std::chrono::floor<milliseconds>(hooks_.now() - probe_start_));
    if (const uint32_t failures = retry_attempts_.exchange(0); failures != 0) {
        Logger::print(L"VPN helper ready after %s (%u attempts)", elapsed.c_str(), failures + 1);
    } else {
        Logger::print(L"VPN helper ready after %s", elapsed.c_str());
    }
    probe_pending_ = false;
    set_haltmere_state(state);
}

void HelperApp::schedule_probe_retry(Failure failure) {
    const uint32_t attempt = ++retry_attempts_;
    const unsigned seconds = retry_delay_seconds(attempt - 1);
    if (failure == Failure::in_use_by_other_user) {
        Logger::print(L"VPN helper in use by another user; checking again in %u s", seconds);
    } else if (failure == Failure::initialization_failed) {
        Logger::print(L"VPN helper initialization failed; retrying in %u s (attempt %u)", seconds, attempt);
    } else {
        Logger::print(L"VPN helper not reachable; retrying in %u s (attempt %u)", seconds, attempt);
    }

    const auto retry = [](HelperApp& self) {
        self.cancel_probe_retry();
        self.probe();
    };
    const std::lock_guard lock(probe_mutex_);
    retry_timer_ = start_timer(probe_queue_, std::chrono::seconds(seconds), /*repeat=*/{}, job(retry));
}

void HelperApp::cancel_probe_retry() {
    const std::lock_guard lock(probe_mutex_);
    retry_timer_.reset();  // which cancels it
}

void HelperApp::set_haltmere_state(HaltmereState state) {
    const HaltmereState old = haltmere_state_.exchange(state);
    const bool switched = (old == HaltmereState::active) != (state == HaltmereState::active);
    const bool became_known = old == HaltmereState::unknown && state != HaltmereState::unknown;
    if (!application_quitting && (switched || became_known)) post_notification(this, kHelperStateChanged);
    watch_haltmere_soon();
}

bool HelperApp::is_haltmere_active() {
    HaltmereState state = haltmere_state_;
    if (state == HaltmereState::unknown) {
        state = haltmere_active();
        set_haltmere_state(state);
    }
    return state == HaltmereState::active;
}

bool HelperApp::is_haltmere_active_nowait() {
    const HaltmereState state = haltmere_state_;
    if (state == HaltmereState::unknown) request_probe();
    return state == HaltmereState::active;
}

// A request that waits through a reset may be the probe's own, so it is woken from here and not from the queue.
void HelperApp::on_connection_event(HelperEvent event, const ipc::Bytes& payload) {
    if (event == HelperEvent::reset_begin) {
        resetting_ = true;
    } else if (event == HelperEvent::reset_end) {
        resetting_ = false;
        signal_reset_end();
    }
    if (application_quitting) return;
    dispatch_async(*probe_queue_, job([=](HelperApp& self) { self.handle_event(event, payload); }));
}

void HelperApp::handle_event(HelperEvent event, ipc::ByteView payload) {
    if (application_quitting) return;
    switch (event) {
        case HelperEvent::reset_begin: {
            const ipc::ResetReason reason = leading<ipc::ResetReason>(payload).value_or(ipc::ResetReason{});
            Logger::print(L"VPN helper library reset started (%s)", utf8_to_wstring(reason.view()).c_str());
            post_notification(this, kHelperResetState);
            break;
        }
        case HelperEvent::reset_end: {
            const milliseconds duration(leading<uint32_t>(payload).value_or(0));
            Logger::print(L"VPN helper library reset finished (%s)", seconds_text(duration).c_str());
            post_notification(this, kHelperResetState);
            break;
        }
        case HelperEvent::owner_changed:
            if (const auto owner = leading<ipc::OwnerInfo>(payload)) handle_owner_change(*owner);
            break;
        case HelperEvent::service_stopping: Logger::print(L"VPN helper service is stopping"); break;
        default: break;
    }
}

void HelperApp::handle_owner_change(const ipc::OwnerInfo& owner) {
    if (!is_other_user(owner)) {
        withdraw_in_use_by_other_user();
    } else if (report_in_use_by_other_user()) {
        post_notification(this, kHelperStateChanged);
    }
}

void HelperApp::on_connection_lost(uint32_t generation, bool service_stopping) {
    signal_reset_end();
    if (application_quitting) return;
    dispatch_async(*probe_queue_,
                   job([=](HelperApp& self) { self.handle_connection_lost(generation, service_stopping); }));
}

void HelperApp::handle_connection_lost(uint32_t generation, bool service_stopping) {
    const auto lost = take_lost_connection(generation);
    if (!lost) return;
    lost->close();
    resetting_ = false;
    Logger::print(service_stopping ? L"VPN helper service stopped; connection closed"
                                   : L"Lost the connection to the VPN helper service");

    if (application_quitting) return;
    haltmere_state_ = HaltmereState::unknown;
    post_notification(this, kHelperStateChanged);
    request_probe();
}

// Null when that connection has been replaced or let go meanwhile.
std::shared_ptr<HelperConnection> HelperApp::take_lost_connection(uint32_t generation) {
    const std::lock_guard initialization_lock(initialization_mutex_);
    const std::lock_guard connection_lock(connection_mutex_);
    if (!connection_ || generation != connection_generation_) return nullptr;
    initialized_ = false;
    failure_ = Failure::not_reachable;
    return std::exchange(connection_, nullptr);
}
