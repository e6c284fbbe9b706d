// Tells for a process id which program it is and whether its sockets are traced, asking Windows as seldom as it can.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace trace {

struct process_info {
    std::string name;  // without ".exe"
    std::string path;
    bool counted = false;     // one of this user's programs, and not part of the VPN
    bool own_engine = false;  // one of the VPN's engines
};

class process_source {
public:
    virtual ~process_source() = default;

    // The image file name of every running process.
    virtual std::map<uint32_t, std::string> image_names() const = 0;

    // Whether it is another process of this Windows session.
    virtual bool is_neighbour(uint32_t pid) const = 0;

    // Empty when it cannot be read.
    virtual std::string image_path(uint32_t pid) const = 0;
};

class process_table {
public:
    explicit process_table(const process_source& source) : source_(source) {}

    // The answer is valid until the next call.
    const process_info& lookup(uint32_t pid, double now);

    // Keeps the view of the running processes from getting old.
    void prune(double now);

private:
    void snapshot(double now);
    process_info describe(uint32_t pid) const;

    const process_source& source_;
    double snapshot_time_ = -10;
    std::map<uint32_t, std::string> names_;
    std::map<uint32_t, process_info> cache_;
    process_info nameless_;
};

}  // namespace trace
