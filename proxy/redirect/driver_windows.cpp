#include "common/handle.h"

#include <knownfolders.h>
#include <shlobj.h>

#include "common/command_line.h"
#include "common/process.h"
#include "common/program_path.h"
#include "common/utf.h"
#include "proxy/base/log.h"
#include "proxy/redirect/driver.h"

namespace drovel {
namespace {

common::Module windivert_module;

enum class Failures { quiet, reported };

void remove_windivert_service(const char* name, Failures failures) {
    common::Owner<PWSTR, CoTaskMemFree> system_folder;
    if (FAILED(SHGetKnownFolderPath(FOLDERID_System, 0, nullptr, system_folder.put()))) {
        return log_error(nullptr, "Can't find System32 folder: %lu", GetLastError());
    }
    const std::wstring program = std::wstring(system_folder.get()) + L"\\sc.exe";
    for (const char* verb : {"stop", "delete"}) {
        const std::wstring words[] = {program, common::to_wide(verb), common::to_wide(name)};
        const common::Process process = common::start_process({.program = program,
                                                               .command_line = common::build_command_line(words),
                                                               .flags = CREATE_NO_WINDOW | NORMAL_PRIORITY_CLASS});
        if (process) {
            WaitForSingleObject(process.handle.get(), INFINITE);
        } else if (failures == Failures::reported) {
            log_error(nullptr, "Failed to %s %s: %lu", verb, name, GetLastError());
        }
    }
}

bool load_module() {
    const std::wstring path = common::sibling_path(L"WinDivert.dll");
    if (path.empty()) return log_failure("Failed to load WinDivert.dll because I don't know my exe path");
    windivert_module.reset(LoadLibraryW(path.c_str()));
    if (!windivert_module) return log_failure("Failed to load WinDivert.dll");
    log_verbose(nullptr, "Loaded WinDivert.dll");
    return true;
}

template <typename Function>
bool load_symbol(const char* name, Function*& function) {
    return common::load_function(windivert_module.get(), name, function) ||
           log_failure("Failed to load symbol %s", name);
}

}  // namespace

std::optional<WinDivertLibrary> load_windivert() {
    for (const char* name : {"WinDivert1.2", "WinDivert1.3", "WinDivert1.4", "WinDivert2.2", "WinDivert"}) {
        remove_windivert_service(name, Failures::quiet);
    }
    WinDivertLibrary library;
    if (load_module() && load_symbol("WinDivertOpen", library.open) && load_symbol("WinDivertRecv", library.recv) &&
        load_symbol("WinDivertSend", library.send) && load_symbol("WinDivertClose", library.close) &&
        load_symbol("WinDivertHelperParsePacket", library.parse_packet) &&
        load_symbol("WinDivertHelperCalcChecksums", library.calc_checksums) &&
        load_symbol("WinDivertHelperCheckFilter", library.check_filter)) {
        return library;
    }
    return std::nullopt;
}

void unload_windivert() {
    windivert_module.reset();
    log_always(nullptr, "Unloaded WinDivert");
    for (const char* name : {"WinDivert1.3", "WinDivert"}) remove_windivert_service(name, Failures::reported);
}

}  // namespace drovel
