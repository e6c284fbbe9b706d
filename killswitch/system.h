// All that the kill switch's decisions need of Windows.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "common/watched_adapter.h"
#include "killswitch/route.h"

namespace killswitch {

// A Windows error code; zero is success.
using ErrorCode = uint32_t;
inline constexpr ErrorCode kAlreadyExists = 5010;
inline constexpr ErrorCode kFileNotFound = 2;
inline constexpr ErrorCode kInvalidOwner = 1307;

template <typename Value>
struct Reading {
    Value value{};  // empty after an error
    ErrorCode error = 0;
};

using Adapter = common::Adapter;

class System {
public:
    virtual ~System() = default;

    virtual Reading<std::vector<Adapter>> adapters() = 0;
    virtual Reading<std::vector<Route>> routes(Family family) = 0;

    // The state of the route's next hop in the neighbour table.
    virtual Reading<int> neighbor_state(const Route& route) = 0;

    // With the route's lifetimes; only a static route can be created, whatever made the one it copies.
    virtual ErrorCode create_route(const Route& route) = 0;
    virtual ErrorCode delete_route(const Route& route) = 0;

    // Adapter names are in the user's language, so ASCII's rules do not suffice.
    virtual std::string lower_case(const std::string& text) = 0;

    virtual void log(const std::string& line) = 0;

    // A clock that goes on while the computer sleeps, as the lifetimes of routes do.
    virtual std::chrono::seconds uptime() = 0;

    // The wall clock, by which the helper service's records are dated.
    virtual std::chrono::sys_seconds now() = 0;

    // The files lie in a folder that the user can write: none of these follows a link of any kind, and a file that
    // neither this program's account nor Administrators own fails with kInvalidOwner, since anybody could have made it.

    // A missing file reads as empty.
    virtual Reading<std::string> read_file(const std::string& path) = 0;

    // Returns only once the text is on the disk. A missing file fails with kFileNotFound.
    virtual ErrorCode append_to_file(const std::string& path, const std::string& text) = 0;

    // A new file that only this program's account and Administrators can change, in place of a plain file of that
    // name. Returns once the text is on the disk.
    virtual ErrorCode create_file(const std::string& path, const std::string& text) = 0;

    // Of the current start of Windows (common/boot_mark.h).
    virtual std::string boot_mark() = 0;
};

}  // namespace killswitch
