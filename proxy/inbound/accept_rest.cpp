#include "proxy/inbound/accept_rest.h"

#include <algorithm>
#include <unordered_map>

#include "proxy/base/log.h"
#include "proxy/net/socket.h"
#include "proxy/platform/socket_api.h"

namespace drovel {
namespace {

// libevent calls a listener's error callback with the argument of its accept callback, which belongs to whoever takes
// the clients: the control port's to the HTTP server.
std::unordered_map<evconnlistener*, AcceptRest*>& rest_of() {
    static std::unordered_map<evconnlistener*, AcceptRest*> rests;
    return rests;
}

std::string untold_text(const ExhaustionEpisodes::Untold& untold) {
    if (untold.episodes == 0) return "";
    return common::format(" (since the last pair of lines, %" PRIu64 " episode(s) with %" PRIu64
                          " failed accept(s) in all went untold)",
                          untold.episodes, untold.failed_accepts);
}

}  // namespace

AcceptRest::~AcceptRest() {
    for (evconnlistener* listener : listeners_) rest_of().erase(listener);
}

void AcceptRest::watch(evconnlistener* listener) {
    listeners_.push_back(listener);
    rest_of()[listener] = this;
    evconnlistener_set_error_cb(listener, [](evconnlistener* failed, void*) {
        if (const auto watched = rest_of().find(failed); watched != rest_of().end()) watched->second->on_error();
    });
}

void AcceptRest::accepted() {
    if (const auto ended = episodes_.accepted(ExhaustionEpisodes::Clock::now())) {
        log_warn(nullptr, "The %s accepts again, after %" PRIu64 " failed accept(s) in %.1f s", name_.c_str(),
                 ended->failed_accepts, std::chrono::duration<double>(ended->lasted).count());
    }
}

// The lines of an episode are the listener's own, apart from the peers' budget, so that the peers' malformed
// traffic meanwhile cannot hide them.
void AcceptRest::on_error() {
    const int error = socket_error();
    if (std::ranges::count(kErrorsOfExhaustion, error) == 0) {
        log_about_peer(LOG_ERROR, nullptr, "Got an error %d (%s) on the %s", error, socket_error_text(error).c_str(),
                       name_.c_str());
        return;
    }
    if (const auto untold = episodes_.failed(ExhaustionEpisodes::Clock::now())) {
        log_error(nullptr, "Got an error %d (%s) on the %s; it rests until the system has more to give%s", error,
                  socket_error_text(error).c_str(), name_.c_str(), untold_text(*untold).c_str());
    }
    switch_.hold(ListenerSwitch::Reason::rest);
    rest_.add(kRest);
}

void AcceptRest::wake() {
    switch_.release(ListenerSwitch::Reason::rest);
}

}  // namespace drovel
