#include "gui/shell/main_window/main_queue.h"

#include <condition_variable>
#include <utility>

#include "gui/winui/window.h"

namespace {

enum class Phase { holding, open, closed };

// The queue has one worker, so there is one job at a time.
std::mutex mutex;
std::condition_variable changed;
Phase phase = Phase::holding;
dispatch_job* offered_job = nullptr;
WPARAM offered_token = 0;
bool job_is_running = false;

void enter_phase(Phase next) {
    const std::lock_guard lock(mutex);
    phase = next;
    changed.notify_all();
}

}  // namespace

void run_on_main_thread(dispatch_job* job) {
    std::unique_lock lock(mutex);
    changed.wait(lock, [] { return phase != Phase::holding; });
    if (phase == Phase::closed) return;
    offered_job = job;
    const WPARAM token = ++offered_token;

    lock.unlock();
    SendMessageW(winui::main_window(), main_queue_message(), token, 0);
    lock.lock();

    // A stranger who guessed the token may have started the job, which must not be destroyed while it runs.
    offered_job = nullptr;
    changed.wait(lock, [] { return !job_is_running; });
}

void open_main_queue() {
    enter_phase(Phase::open);
}

void close_main_queue() {
    enter_phase(Phase::closed);
}

UINT main_queue_message() {
    static const UINT message = RegisterWindowMessageW(L"DispatchQueueMainThreadMessage");
    return message;
}

void run_main_queue_job(WPARAM token) {
    std::unique_lock lock(mutex);
    if (phase != Phase::open || token != offered_token || !offered_job) return;
    dispatch_job& job = *std::exchange(offered_job, nullptr);
    job_is_running = true;

    lock.unlock();
    job();
    lock.lock();

    job_is_running = false;
    changed.notify_all();
}
