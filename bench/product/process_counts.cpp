// process_counts NAME...: prints "NAME PROCESS_ID HANDLES THREADS" for each running program of those file names, as
// Windows counts them, so that a long run can watch them grow. The handles are counted in the system's table of
// handles: Wine answers GetProcessHandleCount with 0 and gives every process a round HandleCount that does not move.
#include <algorithm>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "common/utf.h"
#include "common/win32.h"

#include <winternl.h>

namespace {

constexpr NTSTATUS kInfoLengthMismatch = static_cast<NTSTATUS>(0xC0000004);
constexpr auto kSystemHandleInformation = static_cast<SYSTEM_INFORMATION_CLASS>(16);

struct HandleEntry {
    USHORT owner;
    USHORT creator_back_trace;
    UCHAR object_type;
    UCHAR attributes;
    USHORT value;
    PVOID object;
    ULONG granted_access;
};
static_assert(sizeof(HandleEntry) == 24);

// The table grows between calls, so it is asked for until it fits.
std::vector<char> system_information(SYSTEM_INFORMATION_CLASS kind) {
    std::vector<char> buffer(1 << 20);
    ULONG needed = 0;
    NTSTATUS status;
    while ((status = NtQuerySystemInformation(kind, buffer.data(), static_cast<ULONG>(buffer.size()), &needed)) ==
           kInfoLengthMismatch) {
        buffer.resize(std::max<size_t>(buffer.size() * 2, needed));
    }
    if (status < 0) buffer.clear();
    return buffer;
}

std::string image_name(const SYSTEM_PROCESS_INFORMATION& process) {
    const UNICODE_STRING& name = process.ImageName;
    return name.Buffer ? common::to_utf8(std::wstring_view(name.Buffer, name.Length / sizeof(wchar_t))) : "";
}

bool is_one_of(const std::string& name, std::span<char*> names) {
    for (const char* wanted : names) {
        if (_stricmp(name.c_str(), wanted) == 0) return true;
    }
    return false;
}

long handles_of(const std::vector<char>& table, ULONG_PTR process_id) {
    const ULONG count = *reinterpret_cast<const ULONG*>(table.data());
    const auto* entries = reinterpret_cast<const HandleEntry*>(table.data() + sizeof(void*));
    long found = 0;
    // This table holds only the low 16 bits of a process id.
    for (ULONG index = 0; index < count; ++index) found += entries[index].owner == static_cast<USHORT>(process_id);
    return found;
}

}  // namespace

int main(int count, char** arguments) {
    const std::span<char*> names(arguments + 1, arguments + count);
    const std::vector<char> processes = system_information(SystemProcessInformation);
    const std::vector<char> handles = system_information(kSystemHandleInformation);
    if (processes.empty() || handles.empty()) return 1;
    for (size_t offset = 0;;) {
        const auto& process = *reinterpret_cast<const SYSTEM_PROCESS_INFORMATION*>(processes.data() + offset);
        const std::string name = image_name(process);
        if (is_one_of(name, names)) {
            const auto id = reinterpret_cast<ULONG_PTR>(process.UniqueProcessId);
            std::printf("%s %llu %ld %lu\n", name.c_str(), static_cast<unsigned long long>(id), handles_of(handles, id),
                        process.NumberOfThreads);
        }
        if (process.NextEntryOffset == 0) break;
        offset += process.NextEntryOffset;
    }
    return 0;
}
