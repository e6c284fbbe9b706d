// drovel's command line.
#pragma once

#include <span>

#include "proxy/base/log.h"
#include "proxy/base/state.h"

namespace drovel {

struct CommandLine {
    std::optional<std::wstring> config_file;
    bool config_from_stdin = false;
    std::optional<std::wstring> working_folder;
    std::optional<std::wstring> log_file;
    std::optional<std::wstring> pid_file;
    std::optional<std::wstring> www_folder;
    LogLevel level = LOG_ERROR;
    bool allow_external = false;
    bool timestamps = false;
    bool session_counters = false;
};

// Prints the usage when it fails.
std::optional<CommandLine> parse_command_line(std::span<const std::wstring> arguments);

void print_usage();

}  // namespace drovel
