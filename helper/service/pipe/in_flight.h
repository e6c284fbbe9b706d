// The requests of one session that have been accepted and whose workers have not ended.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "ipc/commands.h"

namespace helper {

struct InFlightRequest {
    uint32_t id = 0;
    ipc::HelperCommand command{};
    std::string config_name;  // empty unless the request's payload is a name
    bool cancelled = false;
};

class InFlightTable {
public:
    static constexpr size_t kCapacity = 32;

    // False for an id that is in flight, and when the table is full. A request that has been answered keeps its
    // place, not its id, until `worker_ended`: so a client that asks faster than the workers end cannot make the
    // service hold more than kCapacity threads for it.
    bool register_request(InFlightRequest request);
    void unregister_request(uint32_t id);
    void worker_ended();
    bool request_is_cancelled(uint32_t id) const;

    // Both mark requests as cancelled and return those that were not before.
    std::optional<InFlightRequest> cancel_in_flight(uint32_t id);
    std::vector<InFlightRequest> cancel_all_in_flight();

    std::vector<InFlightRequest> snapshot_in_flight() const;

private:
    mutable std::mutex mutex_;
    std::vector<InFlightRequest> requests_;
    size_t ending_ = 0;  // answered, and their workers not yet ended
};

}  // namespace helper
