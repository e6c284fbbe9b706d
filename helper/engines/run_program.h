// Runs a short-lived program to its end and collects what it prints.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "helper/service/library/process.h"

namespace lumrel {

struct program_result {
    std::optional<DWORD> exit_code;  // nothing when it could not be started, or was terminated at the limit
    std::string output;

    bool succeeded() const { return exit_code == DWORD{0}; }
};

program_result run_program(const std::vector<std::string>& command, std::chrono::milliseconds limit,
                           const spawn_options& options = {});

// Copies the output into the log; true for exit code 0.
bool run_and_log(const std::vector<std::string>& command, std::chrono::milliseconds limit,
                 const spawn_options& options = {});

// A file in Windows' system folder.
std::string system_path(std::string_view name);

}  // namespace lumrel
