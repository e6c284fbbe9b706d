#include "gui/helperclient/helper_installer.h"

#include <chrono>
#include <thread>

#include "common/format.h"
#include "common/handle.h"
#include "gui/helperclient/elevated_start.h"
#include "gui/helperclient/program_names.h"
#include "gui/runtime/folders.h"
#include "gui/runtime/logger.h"
#include "gui/runtime/text.h"

namespace {

constexpr int kRetries = 1;
constexpr std::chrono::seconds kPauseAfterFailure{1};
constexpr DWORD kPatienceSeconds = 180;
constexpr UINT kExitCodeWhenStopped = 1;

ErrorPtr installation_error(const std::string& detail = "") {
    return make_error(kHelperInstallationFailed, "Helper app installation error" + detail);
}

// Null when the program ended with exit code 0.
ErrorPtr wait_for_installer(HANDLE process) {
    if (WaitForSingleObject(process, kPatienceSeconds * 1000) != WAIT_OBJECT_0) {
        if (!TerminateProcess(process, kExitCodeWhenStopped)) {
            Logger::print(L"Cannot stop lumrelhelper.exe reinstall: error %u", GetLastError());
        }
        return installation_error(
            common::format(": lumrelhelper.exe reinstall did not finish within %lu s", kPatienceSeconds));
    }
    DWORD code = 0;
    const bool known = GetExitCodeProcess(process, &code);
    if (known && code == 0) return nullptr;
    return installation_error(": lumrelhelper.exe reinstall exited with code " +
                              (known ? std::to_string(code) : "unknown"));
}

// One attempt; null when it worked.
ErrorPtr run_helper_installer() {
    const std::wstring program = get_exe_folder() + kHelperProgram;
    SHELLEXECUTEINFOW start{.cbSize = sizeof start,
                            .fMask = SEE_MASK_NOCLOSEPROCESS,
                            .lpFile = program.c_str(),
                            .lpParameters = L"reinstall",
                            .nShow = SW_HIDE};
    if (!start_elevated(start)) {
        if (GetLastError() != ERROR_CANCELLED) return installation_error();
        return make_error(kHelperInstallationCancelled, "Operation canceled");
    }
    const common::Handle process(start.hProcess);
    if (!process) return installation_error(": the helper was started without a process handle");
    return wait_for_installer(process.get());
}

}  // namespace

bool install_helper(ErrorPtr& error) {
    for (int attempt = 0; attempt <= kRetries; ++attempt) {
        if (attempt > 0) Logger::print(L"Retrying helper app installation: retry attempt %d of %d", attempt, kRetries);
        const auto failure = run_helper_installer();
        if (!failure) return true;
        error = failure;
        if (error->code == kHelperInstallationCancelled) break;
        std::this_thread::sleep_for(kPauseAfterFailure);
    }
    Logger::print(L"Helper app not installed: %s", utf8_to_wstring(error->text).c_str());
    return false;
}
