// The files that an engine is told about. It runs as the system account and they lie in the user's folder, so each
// is made anew and then held open: it cannot be changed, or replaced by a link, while the engine runs.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "helper/service/library/files.h"

namespace lumrel {

// The calls that make a file take its name in the tmp dir, return its path, and may give up.
class engine_files {
public:
    engine_files() = default;
    engine_files(const engine_files&) = delete;
    engine_files& operator=(const engine_files&) = delete;
    ~engine_files() { release(); }

    // For the engine to read, and closed to the user, since it may hold credentials.
    std::string add_input(std::string_view name, std::string_view bytes);

    // A folder that holds this one file, and to which the user can add nothing.
    std::string add_public_folder(std::string_view name, std::string_view file_name, std::string_view bytes);

    // Empty files for the engine to write. A log stays behind after the run.
    std::string add_log(std::string_view name);
    std::string add_pid_file(const std::string& path);

    // Of the first log.
    std::string log_path() const;

    // The last lines of each log.
    std::string recent_logs(size_t max_length) const;

    void release();

private:
    struct held_file {
        std::string path;
        common::Handle handle;
    };

    static held_file hold_new_output(const std::string& path);

    std::vector<held_file> logs_;
    std::vector<held_file> temporary_;
    std::string folder_;
};

// What a crashed service could not release. Some of it holds credentials.
void remove_leftover_engine_files();

}  // namespace lumrel
