// saboteur FILE_NAME: makes the running program of that name crash, by giving it a thread that starts nowhere.
#include "common/handle.h"

#include <tlhelp32.h>

int wmain(int, wchar_t** argv) {
    const common::Handle processes(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    PROCESSENTRY32W entry{sizeof entry};
    for (BOOL found = Process32FirstW(processes.get(), &entry); found;
         found = Process32NextW(processes.get(), &entry)) {
        if (_wcsicmp(entry.szExeFile, argv[1]) != 0) continue;
        const common::Handle victim(OpenProcess(PROCESS_ALL_ACCESS, FALSE, entry.th32ProcessID));
        const auto nowhere = reinterpret_cast<LPTHREAD_START_ROUTINE>(0x10);
        return common::Handle(CreateRemoteThread(victim.get(), nullptr, 0, nowhere, nullptr, 0, nullptr)) ? 0 : 1;
    }
    return 1;
}
