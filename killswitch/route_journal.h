// The record of the default routes that the kill switch deletes, in the helper service's work folder. Each is added
// and flushed before it is deleted: a kill switch that is ended before it can put them back forgets them, and the
// service then puts them back from here.
#pragma once

#include "common/route_record.h"
#include "killswitch/system.h"

namespace killswitch {

class RouteJournal {
public:
    // Without a path nothing is recorded. What the service recorded before the start is read now.
    RouteJournal(System& system, std::string path);

    // A route recorded already is not added again, unless it lives longer now. A failure is logged: the route is
    // deleted all the same.
    void record(const Route& route);

private:
    ErrorCode replace_record(const common::RecordedRoute& entry);

    System& system_;
    std::string path_;
    std::vector<common::RecordedRoute> recorded_;
    bool at_line_start_ = true;  // false after a torn last line: a power cut, or a write that failed
};

// As the record holds it, read at `now`.
common::RecordedRoute to_recorded(const Route& route, std::chrono::sys_seconds now);

}  // namespace killswitch
