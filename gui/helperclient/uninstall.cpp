#include "gui/helperclient/uninstall.h"

#include "common/base64.h"
#include "common/command_line.h"
#include "common/process.h"
#include "common/program_path.h"
#include "common/utf.h"
#include "gui/helperclient/cleanup_script.h"
#include "gui/helperclient/elevated_start.h"
#include "gui/helperclient/paths.h"
#include "gui/runtime/logger.h"

#include <shellapi.h>

namespace {

constexpr size_t kShortestInstallationFolder = 4;  // longer than a drive's root
constexpr wchar_t kPowerShell[] = LR"(WindowsPowerShell\v1.0\powershell.exe)";
constexpr wchar_t kPowerShellOptions[] =
    L"-NoProfile -NonInteractive -ExecutionPolicy Bypass -WindowStyle Hidden -EncodedCommand ";

// The script deletes the folder with all that is in it, as an administrator.
bool looks_like_installation(const InstallationInfo& info) {
    return info.folder.size() >= kShortestInstallationFolder && is_existing_file(info.helper_path()) &&
           !holds_known_folder(info.folder);
}

// PowerShell wants the UTF-16 bytes in Base64.
std::wstring encode_command(const std::wstring& script) {
    const std::span bytes(reinterpret_cast<const uint8_t*>(script.data()), script.size() * sizeof(wchar_t));
    return common::to_wide(common::base64_encode(bytes));
}

}  // namespace

bool start_uninstaller(const InstallationInfo& info) {
    const std::wstring program = common::program_path();
    if (program.empty() || !is_product_code(info.product_code)) return false;

    const std::wstring arguments[] = {program, L"-uninstallafter", std::to_wstring(GetCurrentProcessId()),
                                      info.product_code};
    if (common::start_process({.program = program, .command_line = common::build_command_line(arguments)})) return true;
    Logger::print(L"Failed to start the uninstaller: error code %d", GetLastError());
    return false;
}

bool run_msi_uninstall(const wchar_t* product_code) {
    if (!product_code || !is_product_code(product_code)) return false;
    const std::wstring installer = system_program_path(L"msiexec.exe");
    if (installer.empty()) return false;
    const std::wstring parameters = std::wstring(L"/x ") + product_code;
    // The installer cannot delete the folder that it works in, and ours is the program's.
    const std::wstring folder = system_program_path(L"");
    SHELLEXECUTEINFOW start{.cbSize = sizeof start,
                            .fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI,
                            .lpVerb = L"open",
                            .lpFile = installer.c_str(),
                            .lpParameters = parameters.c_str(),
                            .lpDirectory = folder.c_str(),
                            .nShow = SW_SHOWNORMAL};
    return ShellExecuteExW(&start);
}

uint32_t run_cleanup_script(const InstallationInfo& info) {
    if (!looks_like_installation(info)) {
        Logger::print(L"Not removing %s: it does not look like an installation", info.folder.c_str());
        return ERROR_NOT_SUPPORTED;
    }
    const std::wstring parameters = kPowerShellOptions + encode_command(build_cleanup_script(info));

    SetLastError(ERROR_SUCCESS);
    const std::wstring powershell = system_program_path(kPowerShell);
    if (powershell.empty()) return GetLastError() != ERROR_SUCCESS ? GetLastError() : ERROR_PATH_NOT_FOUND;

    SHELLEXECUTEINFOW start{.cbSize = sizeof start,
                            .fMask = SEE_MASK_NOASYNC,
                            .lpFile = powershell.c_str(),
                            .lpParameters = parameters.c_str(),
                            .nShow = SW_HIDE};
    if (!start_elevated(start)) {
        const DWORD error = GetLastError();
        Logger::print(L"Failed to start the removal of %s: error code %d", info.folder.c_str(), error);
        return error;
    }
    info.remove_user_keys();
    Logger::print(L"Removal of %s starts once Lumrel has exited", info.folder.c_str());
    return ERROR_SUCCESS;
}
