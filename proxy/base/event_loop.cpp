#include "proxy/base/event_loop.h"

#include <event2/event.h>

#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "common/owner.h"
#include "proxy/base/log.h"

namespace drovel {
namespace {

constexpr int kPriorities = 2;  // events start with the lower one
constexpr int kUrgentPriority = 0;

common::Pointer<event_base, event_base_free> base;
std::optional<Timer> disposal;
std::vector<std::shared_ptr<void>> disposed;

void destroy_disposed() {
    // A destructor may dispose of further objects.
    while (!disposed.empty()) std::exchange(disposed, {});
}

}  // namespace

event_base* event_loop() {
    return base.get();
}

Event::Event(intptr_t descriptor, short what, Action action) : action_(std::move(action)) {
    const auto dispatch = [](evutil_socket_t, short happened, void* self) {
        const Action surviving_copy = static_cast<Event*>(self)->action_;
        surviving_copy(happened);
    };
    event_ = event_new(event_loop(), static_cast<evutil_socket_t>(descriptor), what, dispatch, this);
    if (!event_) throw std::bad_alloc();
}

Event::~Event() {
    event_free(event_);
}

bool Event::add() {
    return event_add(event_, nullptr) == 0;
}

bool Event::add(std::chrono::microseconds timeout) {
    timeval time{};
    time.tv_sec = static_cast<long>(timeout.count() / 1'000'000);
    time.tv_usec = static_cast<long>(timeout.count() % 1'000'000);
    return event_add(event_, &time) == 0;
}

bool Event::remove() {
    return event_del(event_) == 0;
}

void Event::set_added(bool added) {
    added ? add() : remove();
}

bool Event::is_added() const {
    return event_pending(event_, EV_TIMEOUT | EV_READ | EV_WRITE | EV_SIGNAL, nullptr) != 0;
}

void Event::activate(short what) {
    event_active(event_, what, 1);
}

void Event::make_urgent() {
    event_priority_set(event_, kUrgentPriority);
}

Timer::Timer(std::function<void()> action, Kind kind)
    : Event(-1, kind == repeating ? EV_PERSIST : 0, [run = std::move(action)](short) { run(); }) {}

bool open_event_loop() {
    base.reset(event_base_new());
    if (!base) return log_failure("Couldn't open event base");
    if (event_base_priority_init(base.get(), kPriorities) != 0) {
        return log_failure("Couldn't create event base priority");
    }
    disposal.emplace(destroy_disposed);
    return true;
}

void close_event_loop() {
    destroy_disposed();
    disposal.reset();
    base.reset();
}

void run_event_loop() {
    event_base_loop(base.get(), EVLOOP_NO_EXIT_ON_EMPTY);
}

void break_event_loop() {
    event_base_loopbreak(base.get());
}

void dispose_later(std::shared_ptr<void> object) {
    disposed.push_back(std::move(object));
    disposal->activate(EV_TIMEOUT);
}

}  // namespace drovel
