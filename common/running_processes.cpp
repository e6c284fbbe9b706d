#include "common/running_processes.h"

#include <tlhelp32.h>

#include "common/handle.h"
#include "common/utf.h"

namespace common {

std::vector<RunningProcess> running_processes() {
    std::vector<RunningProcess> processes;
    const Handle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    PROCESSENTRY32W entry{.dwSize = sizeof entry};
    for (bool more = snapshot && Process32FirstW(snapshot.get(), &entry); more;
         more = Process32NextW(snapshot.get(), &entry)) {
        processes.push_back({entry.th32ProcessID, to_utf8(entry.szExeFile)});
    }
    return processes;
}

std::optional<std::string> process_image_path(HANDLE process) {
    constexpr DWORD kLongestPath = 32768;
    std::wstring path(kLongestPath, L'\0');
    DWORD length = kLongestPath;
    if (!QueryFullProcessImageNameW(process, 0, path.data(), &length)) return std::nullopt;
    return to_utf8(std::wstring_view(path).substr(0, length));
}

std::optional<DWORD> session_of_process(DWORD id) {
    DWORD session = 0;
    return ProcessIdToSessionId(id, &session) ? std::optional(session) : std::nullopt;
}

}  // namespace common
