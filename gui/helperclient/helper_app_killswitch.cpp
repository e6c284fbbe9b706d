// HelperApp: the kill switch that the program wants, and the look every few seconds that keeps the window's word on
// it true and arms it again when it has died.
#include "gui/helperclient/helper_app.h"
#include "gui/helperclient/helper_connection.h"
#include "gui/helperclient/killswitch_watch.h"
#include "gui/runtime/dispatch_timer.h"
#include "gui/runtime/logger.h"
#include "gui/runtime/product.h"

using ipc::HelperCommand;

namespace {

constexpr bool kWithoutInitializing = false;

}  // namespace

uint32_t HelperApp::haltmere_wishes_ended() {
    const std::lock_guard lock(haltmere_wish_mutex_);
    return haltmere_wishes_ended_;
}

// An answer that was on its way while the program decided to stop the kill switch says nothing of its wish.
void HelperApp::want_haltmere(uint32_t wishes_ended_before) {
    {
        const std::lock_guard lock(haltmere_wish_mutex_);
        if (haltmere_wishes_ended_ != wishes_ended_before) return;
        haltmere_wanted_ = true;
    }
    watch_haltmere_soon();
}

// Waits for an arming under way, which the stop that follows this then ends.
void HelperApp::end_haltmere_wish() {
    const std::lock_guard lock(haltmere_wish_mutex_);
    haltmere_wanted_ = false;
    ++haltmere_wishes_ended_;
}

bool HelperApp::is_haltmere_to_protect() const {
    return kill_switch_is_watched(haltmere_wanted_, haltmere_state_);
}

bool HelperApp::let_go_of_dead_haltmere() {
    {
        // Under the lock an arming under way has ended: one that succeeded protects after all.
        const std::lock_guard lock(haltmere_wish_mutex_);
        if (!haltmere_wanted_) return true;
        if (haltmere_state_ == HaltmereState::active) return false;
    }
    stop_haltmere();
    return true;
}

void HelperApp::watch_haltmere_soon() {
    if (application_quitting || !kill_switch_is_watched(haltmere_wanted_, haltmere_state_)) return;
    const std::lock_guard lock(probe_mutex_);
    if (watch_timer_) return;
    const auto look = [](HelperApp& self) {
        {
            const std::lock_guard timer_lock(self.probe_mutex_);
            self.watch_timer_.reset();
        }
        self.watch_haltmere();
    };
    watch_timer_ = start_timer(probe_queue_, kKillSwitchWatchInterval, /*repeat=*/{}, job(look));
}

// Only a helper that is set up is asked: a lost one is the probe's, which asks after it has set the helper up again.
// Nor is it asked while a command of this program's holds its library: the question would wait behind it (a stop in
// TUN mode takes up to 80 s) and time out, holding the probe queue. What the window says then waits for the next look.
void HelperApp::watch_haltmere() {
    if (application_quitting || !kill_switch_is_watched(haltmere_wanted_, haltmere_state_)) return;
    if (initialized_ && is_connected() && library_commands_ == 0) {
        const uint32_t wishes_ended = haltmere_wishes_ended();
        const HaltmereState answer = haltmere_active(kWithoutInitializing);
        // A stop sent meanwhile has said what is true after it.
        const bool overtaken = haltmere_wishes_ended() != wishes_ended;
        switch (use_of_kill_switch_answer(haltmere_wanted_, answer)) {
            case KillSwitchAnswerUse::keep_last_answer: break;
            case KillSwitchAnswerUse::take_answer:
                if (!overtaken) set_haltmere_state(answer);
                break;
            case KillSwitchAnswerUse::arm_again: arm_haltmere_again(wishes_ended); break;
        }
    }
    watch_haltmere_soon();
}

// As the connection armed it: the service chooses the kill switch's mode from what runs. A wish made anew since the
// question was asked is for a kill switch started after it: the one found dead was the one before.
void HelperApp::arm_haltmere_again(uint32_t wishes_ended_before) {
    const std::lock_guard lock(haltmere_wish_mutex_);
    if (!haltmere_wanted_ || haltmere_wishes_ended_ != wishes_ended_before || application_quitting) return;
    Logger::print(L"The VPN killswitch is no longer active; starting it again");
    const bool armed = request(HelperCommand::start_haltmere, {}, kWithoutInitializing).ok();
    if (!armed) Logger::print(L"The VPN killswitch could not be started again; the network is not protected");
    set_haltmere_state(armed ? HaltmereState::active : HaltmereState::inactive);
}
