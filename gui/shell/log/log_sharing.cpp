#include "gui/shell/log/log_sharing.h"

#include <wininet.h>

#include <cwchar>

#include "gui/runtime/dispatch_queue.h"
#include "gui/runtime/folders.h"
#include "gui/runtime/logger.h"
#include "gui/runtime/run_process.h"
#include "gui/winui/popup_menu.h"
#include "gui/winui/window.h"

namespace {

constexpr size_t kEscapeLength = 3;
constexpr uint32_t kNoMapi = 3;          // mailbag: MAPI32.DLL or its entry is missing
constexpr uint32_t kMapiRefused = 4;     // mailbag: MAPISendMail gave the status that it prints
constexpr unsigned long kUserAbort = 1;  // MAPI_USER_ABORT: the user closed the mail program's window
constexpr wchar_t kStatusText[] = L"failed with status ";

std::optional<std::wstring> canonical_address(const std::wstring& address) {
    std::wstring canonical(kEscapeLength * address.size() + 1, L'\0');
    auto length = static_cast<DWORD>(canonical.size());
    if (!InternetCanonicalizeUrlW(address.c_str(), canonical.data(), &length, ICU_ENCODE_PERCENT)) return std::nullopt;
    return canonical.substr(0, length);
}

bool user_cancelled(const std::wstring& output) {
    const size_t at = output.find(kStatusText);
    return at != output.npos &&
           std::wcstoul(output.c_str() + at + std::size(kStatusText) - 1, nullptr, 10) == kUserAbort;
}

void tell_not_taken(HWND owner, const std::wstring& recipient) {
    const std::wstring text =
        L"No mail program took the log, so nothing was sent. This computer may have no mail "
        L"program that other programs can hand a message to.\n\nTo send the log yourself, "
        L"attach the file lumrel.log to a message to " +
        recipient + L". The log files are in this folder:\n\n" + get_logs_folder();
    dispatch_async(get_main_queue(), [owner, text] {
        MessageBoxW(IsWindow(owner) ? owner : winui::main_window(), text.c_str(), L"Log not sent", MB_ICONWARNING);
    });
}

// Lasts as long as the mail program shows its dialog.
void mail_log(HWND owner, const std::wstring& recipient) {
    const ProcessResult result =
        run_process(path_in(get_exe_folder(), L"mailbag.exe"),
                    {L"-logfile", path_in(get_logs_folder(), L"lumrel.log"), L"-to", recipient});
    if (!result.started || result.exit_code == 0) return;
    Logger::print(L"Sending the log failed, mailbag.exe exited with code %lu: %s", result.exit_code,
                  result.output.c_str());
    if (mail_was_not_taken(result.exit_code, result.output)) tell_not_taken(owner, recipient);
}

}  // namespace

bool mail_was_not_taken(uint32_t mailbag_exit_code, const std::wstring& output) {
    return mailbag_exit_code == kNoMapi || (mailbag_exit_code == kMapiRefused && !user_cancelled(output));
}

void show_log_share_menu(HWND owner, const std::vector<provider_share>& shares) {
    std::vector<std::wstring> items;
    for (const provider_share& share : shares)
        items.push_back(L"VPN Provider (" + winui::escape_mnemonics(share.name) + L")");
    const auto chosen = winui::choose_at_cursor(owner, items);
    if (!chosen) return;
    if (const auto recipient = canonical_address(shares[*chosen].address)) {
        dispatch_async(get_global_queue(), [owner, recipient] { mail_log(owner, *recipient); });
    }
}
