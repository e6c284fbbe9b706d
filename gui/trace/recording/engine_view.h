// What the engines' logs tell of one connection.
#pragma once

#include <cstdint>
#include <string>

namespace trace {

// A log's records are forgotten this long after their last line.
inline constexpr double kRecordLifeSeconds = 900;
inline constexpr size_t kLongestErrorText = 200;

struct engine_view {
    bool found = false;
    std::string label;     // the engine's route, such as "Xray socks -> proxy"
    std::string note;      // an error, or how long a reply took
    std::string end_text;  // how the session ended
    bool failed = false;
    std::string destination;      // host:port
    std::string raw_destination;  // as the engine logged it
    std::string inbound;
    std::string outbound;
    std::string remote;  // drovel's upstream endpoint, or "direct"
    std::string remote_via;
    bool no_outcome_yet = false;
};

// "In" is what the program received.
struct traffic_counts {
    uint64_t bytes_in = 0;
    uint64_t bytes_out = 0;
    uint64_t packets_in = 0;
    uint64_t packets_out = 0;
    bool has_packets = false;  // the packet numbers mean something

    // A sum has packet numbers only when both sides have.
    traffic_counts& operator+=(const traffic_counts& more) {
        bytes_in += more.bytes_in;
        bytes_out += more.bytes_out;
        packets_in += more.packets_in;
        packets_out += more.packets_out;
        has_packets &= more.has_packets;
        return *this;
    }
};

// Null when the map lacks the key.
template <typename Map, typename Key>
auto* find_value(Map& map, const Key& key) {
    const auto found = map.find(key);
    return found == map.end() ? nullptr : &found->second;
}

}  // namespace trace
