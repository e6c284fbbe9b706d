// Deletes the default routes that lead past the tunnel, and remembers enough to undo that, also on the disk.
#pragma once

#include "killswitch/route_journal.h"
#include "killswitch/watched_adapters.h"

namespace killswitch {

class Blocker {
public:
    Blocker(System& system, const WatchedAdapters& adapters, std::vector<common::IpAddress> exception_addresses,
            std::string record_path)
        : system_(system),
          adapters_(adapters),
          exception_addresses_(std::move(exception_addresses)),
          journal_(system, std::move(record_path)) {}

    void block_default_routes(Family family);
    void restore_routes();

    size_t deleted_count() const { return deleted_routes_.size(); }

private:
    struct DeletedRoute {
        Route row;
        std::chrono::seconds deleted_at;  // its lifetimes go on running from then
    };

    void remember_deleted(const Route& route);
    void add_exception_routes(const Adapter& adapter, const Route& deleted);
    void restore(const DeletedRoute& deleted);

    System& system_;
    const WatchedAdapters& adapters_;
    std::vector<common::IpAddress> exception_addresses_;
    RouteJournal journal_;
    std::vector<DeletedRoute> deleted_routes_;  // in the order of their first deletion
    std::vector<Route> exception_routes_;       // only those that this program created
};

}  // namespace killswitch
