// faultsnap writes the minidump of another process, which cannot be trusted to do so itself while it crashes.
#include "common/console.h"
#include "common/safe_file.h"
#include "common/text.h"
#include "common/utf.h"

#include <dbghelp.h>

namespace {

enum ExitCode { kUsage = -1, kWritten = 0, kInvalidParameters = 3, kNoProcess = 4, kNotWritten = 6 };

constexpr auto kDumpType = static_cast<MINIDUMP_TYPE>(MiniDumpFilterMemory | MiniDumpWithIndirectlyReferencedMemory |
                                                      MiniDumpWithFullMemoryInfo | MiniDumpWithThreadInfo);

int finish(const char* message, ExitCode code) {
    common::print_line(message);
    return code;
}

std::optional<uintptr_t> parse_address(const std::string& text) {
    return common::parse_integer<uintptr_t>(text.substr(common::starts_with_ignoring_case(text, "0x") ? 2 : 0), 16);
}

// `exception_pointers` is an address in the crashed process, or 0.
int write_dump(DWORD process_id, DWORD thread_id, uintptr_t exception_pointers, const std::wstring& path) {
    const common::Handle process(OpenProcess(PROCESS_ALL_ACCESS, FALSE, process_id));
    if (!process) return finish("Unable to get handle to parent process", kNoProcess);

    // The service's dump goes into a folder of the user's.
    const auto file = common::open_without_links(path, GENERIC_READ | GENERIC_WRITE | DELETE, 0, CREATE_ALWAYS);
    if (!file) return finish("Failed to create memory dump file", kNotWritten);

    MINIDUMP_EXCEPTION_INFORMATION exception{thread_id, reinterpret_cast<EXCEPTION_POINTERS*>(exception_pointers),
                                             TRUE};
    if (!MiniDumpWriteDump(process.get(), process_id, file.get(), kDumpType, exception_pointers ? &exception : nullptr,
                           nullptr, nullptr)) {
        common::delete_open_file(file.get());  // or the torso would be uploaded
        return finish("Failed to write memory dump", kNotWritten);
    }
    return finish("Wrote memory dump", kWritten);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 5) {
        return finish("Usage: com.zembric.faultsnap.exe <pid> <tid> <exception-pointers-hex> <dump-path>", kUsage);
    }
    const auto process_id = common::parse_integer<DWORD>(common::to_utf8(argv[1]));
    const auto thread_id = common::parse_integer<DWORD>(common::to_utf8(argv[2]));
    const auto exception_pointers = parse_address(common::to_utf8(argv[3]));
    if (!process_id || !thread_id || !exception_pointers) return finish("Invalid parameters", kInvalidParameters);
    return write_dump(*process_id, *thread_id, *exception_pointers, argv[4]);
}
