#include "gui/trace/recording/windows_processes.h"

#include "common/handle.h"
#include "common/running_processes.h"

namespace trace {

std::map<uint32_t, std::string> windows_processes::image_names() const {
    std::map<uint32_t, std::string> names;
    for (auto& [id, file_name] : common::running_processes()) names[id] = std::move(file_name);
    return names;
}

bool windows_processes::is_neighbour(uint32_t pid) const {
    static const DWORD own_session = common::session_of_process(GetCurrentProcessId()).value_or(0);
    return pid != GetCurrentProcessId() && common::session_of_process(pid) == own_session;
}

std::string windows_processes::image_path(uint32_t pid) const {
    const common::Handle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
    return process ? common::process_image_path(process.get()).value_or("") : "";
}

}  // namespace trace
