// The values that the helper commands take and return.
#pragma once

#include <cstdint>
#include <string>

enum class HelperLogLevel : uint32_t { normal = 1, verbose = 2 };

enum class HaltmereState : uint32_t { unknown = 0, active = 1, inactive = 2 };

// The result of a command that older helpers do not know.
enum class HelperQueryResult { done = 0, older_helper = 1, failed = 2 };

struct TransferredBytes {
    bool valid = false;  // false when the helper could not be asked, which says nothing about the connection
    uint64_t bytes_in = 0;
    uint64_t bytes_out = 0;
};

// The counters of one of Xray's outbounds.
struct OutboundBytes {
    std::string name;
    std::string tag;
    uint64_t bytes_in = 0;
    uint64_t bytes_out = 0;
};

struct RemoteList {
    std::wstring text;     // host:port, separated by commas
    bool complete = true;  // false when the helper could not list them all
};
