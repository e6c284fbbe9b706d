// Finds, watches and stops running processes by id or image.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/running_processes.h"

namespace lumrel {

bool pid_is_running(DWORD pid);

// False for id 0 and for a process that cannot be inspected.
bool pid_has_exited(DWORD pid);

// Terminates it with exit code 0. Id 0 succeeds at once.
bool process_kill(DWORD pid);

// Asks its first top-level window to close, and terminates it when the window takes no message.
// False when it has no window.
bool process_close_windows(DWORD pid);

using common::process_image_path;

std::optional<DWORD> find_process_by_image_path(std::string_view path);

// Terminates every process that runs the file of that name in the service's folder; false when there was none.
bool kill_processes_by_image_name(std::string_view file_name);

// Ends whatever engines still run.
void terminate_engine_programs();

}  // namespace lumrel
