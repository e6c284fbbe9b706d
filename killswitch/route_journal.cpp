#include "killswitch/route_journal.h"

#include <algorithm>

namespace killswitch {

common::RecordedRoute to_recorded(const Route& route, std::chrono::sys_seconds now) {
    return {.interface_luid = route.luid,
            .destination = {route.destination, route.prefix_length},
            .next_hop = route.next_hop,
            .metric = route.metric,
            .lifetimes = route.lifetimes,
            .read_at = now};
}

RouteJournal::RouteJournal(System& system, std::string path) : system_(system), path_(std::move(path)) {
    if (path_.empty()) return;
    const Reading<std::string> text = system_.read_file(path_);
    if (text.error) system_.log("reading the record " + path_ + " failed: " + std::to_string(text.error));
    recorded_ = common::parse_route_record(text.value).defaults;
    at_line_start_ = text.value.empty() || text.value.ends_with('\n');
}

void RouteJournal::record(const Route& route) {
    if (path_.empty()) return;
    const common::RecordedRoute entry = to_recorded(route, system_.now());
    // A route that comes back renewed, as from a router that advertises itself again, is recorded again.
    const bool known = std::ranges::any_of(recorded_, [&entry](const common::RecordedRoute& each) {
        return each == entry && each.expires_at() >= entry.expires_at();
    });
    if (known) return;
    // After a torn line, which the reader passes over, the route begins a line of its own.
    const std::string line = (at_line_start_ ? "" : "\n") + common::default_route_line(entry);
    ErrorCode error = system_.append_to_file(path_, line);
    if (error == kFileNotFound || error == kInvalidOwner) error = replace_record(entry);
    if (error) {
        at_line_start_ = false;  // a part of it may be there
        return system_.log("recording " + route_to_text(route) + " in " + path_ + " failed: " + std::to_string(error));
    }
    at_line_start_ = true;
    recorded_.push_back(entry);
}

// The record is gone, or somebody other than the service made it: the service would trust nothing in it, so it
// begins anew with what this kill switch knows.
ErrorCode RouteJournal::replace_record(const common::RecordedRoute& entry) {
    common::RouteRecord record{.defaults = recorded_, .boot = system_.boot_mark()};
    record.defaults.push_back(entry);
    return system_.create_file(path_, common::route_record_text(record));
}

}  // namespace killswitch
