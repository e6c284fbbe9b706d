// What Windows tells about the processes that are running.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/win32.h"

namespace common {

struct RunningProcess {
    DWORD id = 0;
    std::string file_name;  // of its image, without the folder
};

// Empty when they cannot be listed.
std::vector<RunningProcess> running_processes();

// On failure GetLastError tells why.
std::optional<std::string> process_image_path(HANDLE process);

std::optional<DWORD> session_of_process(DWORD id);

}  // namespace common
