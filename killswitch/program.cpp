#include "killswitch/program.h"

#include <atomic>
#include <mutex>

#include "common/format.h"
#include "common/handle.h"
#include "common/stop_window.h"
#include "killswitch/ip_helper.h"
#include "killswitch/kill_switch.h"

namespace killswitch {
namespace {

using namespace std::chrono_literals;
using Notification = common::Owner<HANDLE, CancelMibChangeNotify2>;

constexpr auto kPollWhileWatching = 100ms;
constexpr auto kPollWhileArmed = 1000ms;

class Program {
public:
    explicit Program(const std::vector<std::string>& arguments)
        : options_(read_options(arguments, system_)),
          kill_switch_(system_, options_),
          window_([this](common::StopCause cause) {
              cause == common::StopCause::end_of_session ? stop() : request_stop();
          }) {}

    int run() {
        const bool succeeded = start() && serve();
        stop();
        return succeeded ? 0 : 1;
    }

private:
    bool start() {
        stop_event_.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        if (!stop_event_) return fail("CreateEvent failed", GetLastError());
        if (DWORD error =
                NotifyIpInterfaceChange(AF_UNSPEC, on_interface_change, this, TRUE, interface_changes_.put())) {
            return fail("NotifyIpInterfaceChange failed", error);
        }
        if (DWORD error = NotifyRouteChange2(AF_UNSPEC, on_route_change, this, FALSE, route_changes_.put())) {
            return fail("NotifyRouteChange2 failed", error);
        }
        if (window_.create(L"Haltmere") != common::StopWindow::Outcome::created) {
            return fail("Failed to create invisible window", GetLastError());
        }
        instance_ = this;
        SetConsoleCtrlHandler(on_console_event, TRUE);
        return true;
    }

    bool serve() {
        while (running_) {
            const common::WaitResult result = window_.wait({stop_event_.get()}, poll_interval());
            if (result.kind == common::WaitResult::timed_out) evaluate("poll");
            if (result.kind == common::WaitResult::failed) {
                system_.log(common::format("unexpected wait failure %lu, stopping", GetLastError()));
                return false;
            }
        }
        return true;
    }

    std::optional<std::chrono::milliseconds> poll_interval() {
        if (options_.is_immediate()) return std::nullopt;
        const std::lock_guard lock(state_lock_);
        return kill_switch_.armed() ? kPollWhileArmed : kPollWhileWatching;
    }

    void evaluate(const std::string& trigger) {
        const std::lock_guard lock(state_lock_);
        if (running_) kill_switch_.evaluate(trigger);
    }

    void request_stop() {
        running_ = false;
        if (stop_event_) SetEvent(stop_event_.get());
    }

    // Returns, on whichever thread, only when the routes are back.
    void stop() {
        request_stop();
        std::call_once(stopped_, [this] {
            // Cancelling waits for a running callback, so the lock must not be held yet.
            route_changes_.reset();
            interface_changes_.reset();
            const std::lock_guard lock(state_lock_);
            kill_switch_.stop();
        });
    }

    bool fail(const char* what, DWORD error) {
        system_.log(common::format("%s: %lu", what, error));
        return false;
    }

    static void WINAPI on_interface_change(void* context, MIB_IPINTERFACE_ROW* row,
                                           MIB_NOTIFICATION_TYPE type) noexcept {
        static_cast<Program*>(context)->evaluate(row ? common::format("interface change type %d if %lu %s", type,
                                                                      row->InterfaceIndex,
                                                                      row->Family == AF_INET6 ? "v6" : "v4")
                                                     : "interface change (initial)");
    }

    static void WINAPI on_route_change(void* context, MIB_IPFORWARD_ROW2* row, MIB_NOTIFICATION_TYPE type) noexcept {
        if (!row) return;
        const Route route = to_route(*row);
        if (!route.is_default_or_half()) return;
        const RouteChange change = type == MibAddInstance      ? RouteChange::added
                                   : type == MibDeleteInstance ? RouteChange::deleted
                                                               : RouteChange::changed;
        auto& self = *static_cast<Program*>(context);
        const std::lock_guard lock(self.state_lock_);
        if (self.running_) self.kill_switch_.route_changed(change, route);
    }

    // After a close or shutdown event Windows ends the process as soon as this returns.
    static BOOL WINAPI on_console_event(DWORD) noexcept {
        instance_->stop();
        return TRUE;
    }

    static inline Program* instance_ = nullptr;  // the console handler takes no context

    IpHelper system_;
    const Options options_;
    std::recursive_mutex state_lock_;  // held around every use of kill_switch_
    KillSwitch kill_switch_;
    std::atomic<bool> running_ = true;
    std::once_flag stopped_;
    common::Handle stop_event_;
    Notification interface_changes_;
    Notification route_changes_;
    common::StopWindow window_;
};

}  // namespace

int run_program(const std::vector<std::string>& arguments) {
    // Never destroyed: the console handler may still be running when the main thread is done.
    static auto* const program = new Program(arguments);
    return program->run();
}

}  // namespace killswitch
