#include "gui/trace/recording/windows_processes.h"

#include "common/handle.h"

#include <tlhelp32.h>

#include <optional>

#include "common/utf.h"

namespace trace {
namespace {

std::optional<DWORD> session_of(DWORD pid) {
    DWORD session = 0;
    return ProcessIdToSessionId(pid, &session) ? std::optional(session) : std::nullopt;
}

}  // namespace

std::map<uint32_t, std::string> windows_processes::image_names() const {
    std::map<uint32_t, std::string> names;
    const common::Handle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    PROCESSENTRY32W entry{.dwSize = sizeof entry};
    for (bool more = snapshot && Process32FirstW(snapshot.get(), &entry); more;
         more = Process32NextW(snapshot.get(), &entry)) {
        names[entry.th32ProcessID] = common::to_utf8(entry.szExeFile);
    }
    return names;
}

bool windows_processes::is_neighbour(uint32_t pid) const {
    static const DWORD own_session = session_of(GetCurrentProcessId()).value_or(0);
    return pid != GetCurrentProcessId() && session_of(pid) == own_session;
}

std::string windows_processes::image_path(uint32_t pid) const {
    const common::Handle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
    wchar_t path[2 * MAX_PATH];
    DWORD length = std::size(path);
    if (!process || !QueryFullProcessImageNameW(process.get(), 0, path, &length)) return "";
    return common::to_utf8(std::wstring_view(path, length));
}

}  // namespace trace
