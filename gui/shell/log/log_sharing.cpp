#include "gui/shell/log/log_sharing.h"

#include <wininet.h>

#include "gui/runtime/dispatch_queue.h"
#include "gui/runtime/folders.h"
#include "gui/runtime/logger.h"
#include "gui/runtime/run_process.h"
#include "gui/winui/popup_menu.h"

namespace {

constexpr size_t kEscapeLength = 3;

std::optional<std::wstring> canonical_address(const std::wstring& address) {
    std::wstring canonical(kEscapeLength * address.size() + 1, L'\0');
    auto length = static_cast<DWORD>(canonical.size());
    if (!InternetCanonicalizeUrlW(address.c_str(), canonical.data(), &length, ICU_ENCODE_PERCENT)) return std::nullopt;
    return canonical.substr(0, length);
}

// Lasts as long as the mail program shows its dialog.
void mail_log(const std::wstring& recipient) {
    const ProcessResult result =
        run_process(path_in(get_exe_folder(), L"mailbag.exe"),
                    {L"-logfile", path_in(get_logs_folder(), L"lumrel.log"), L"-to", recipient});
    if (result.started && result.exit_code != 0) {
        Logger::print(L"Sending the log failed, mailbag.exe exited with code %lu: %s", result.exit_code,
                      result.output.c_str());
    }
}

}  // namespace

void show_log_share_menu(HWND owner, const std::vector<provider_share>& shares) {
    std::vector<std::wstring> items;
    for (const provider_share& share : shares)
        items.push_back(L"VPN Provider (" + winui::escape_mnemonics(share.name) + L")");
    const auto chosen = winui::choose_at_cursor(owner, items);
    if (!chosen) return;
    if (const auto recipient = canonical_address(shares[*chosen].address)) {
        dispatch_async(get_global_queue(), [recipient] { mail_log(*recipient); });
    }
}
