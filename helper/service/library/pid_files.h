// The pid files in the tmp dir, through which a restarted service stops what an earlier run left behind.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "helper/service/library/database.h"

namespace lumrel {

// Null for shadowsocks and Xray, which have no name in pid files.
const char* kind_name(ConnectionKind kind);
ConnectionKind kind_from_name(std::string_view name);

// Nothing for Xray, and for a kind that is named after its listener and has none.
std::optional<std::string> config_pid_file_path(const lumrel_config& config);
config_ptr config_lookup_by_pid_file(std::string_view path);

struct pid_file_name {
    ConnectionKind kind;
    uint16_t number;

    bool operator==(const pid_file_name&) const = default;
};

std::optional<pid_file_name> parse_pid_file_name(std::string_view path);

// The process that the file names, or 0 when it no longer runs; nothing for an unreadable or planted file.
std::optional<DWORD> read_pid_file(const std::string& path);

// Stops the engine that the file names, if it is one of ours, and removes the file.
bool cleanup_pid_file(const std::string& path);

// Cleans up the pid files that no configuration owns, then restores the saved DNS settings.
void clean_stale_pid_files();

}  // namespace lumrel
