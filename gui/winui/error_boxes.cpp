#include "gui/winui/error_boxes.h"

#include "common/utf.h"
#include "gui/runtime/dispatch_queue.h"
#include "gui/runtime/logger.h"
#include "gui/runtime/text.h"
#include "gui/winui/window.h"

#include <shellapi.h>

void MainWindowErrorPresenter::show(const std::wstring& title, const std::wstring& text) {
    if (!winui::main_window()) return ErrorPresenter::show(title, text);
    dispatch_async(get_main_queue(),
                   [title, text] { MessageBoxW(winui::main_window(), text.c_str(), title.c_str(), MB_ICONERROR); });
}

void DisplayError::DisplayAPIErrorWithURL(std::wstring message, const std::string& link) {
    const std::wstring received = common::to_wide(link);
    const std::wstring address = normalize_http_url(received);
    if (!address.empty()) {
        message += L"\r\n\r\nDo you want to open " + address + L"?";
    } else if (!link.empty()) {
        Logger::print(L"Ignoring API error URL without a web scheme: %s", received.c_str());
    }
    dispatch_async(get_main_queue(), [message, address] {
        const UINT buttons = address.empty() ? MB_OK : MB_OKCANCEL;
        const int answer = MessageBoxW(winui::main_window(), message.c_str(), L"API server communication failure",
                                       MB_ICONERROR | buttons);
        if (answer == IDOK && !address.empty()) {
            ShellExecuteW(nullptr, L"open", address.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
        }
    });
}
