// A window whose text grows once its length has been asked, as a control does that a program fills between a
// reader's two questions: how long is the text, and what is it.
#include <string>
#include <string_view>

#include "common/win32.h"

namespace {

constexpr std::wstring_view kFirstText = L"Working…";
constexpr std::wstring_view kLaterText = L"Done: a text much longer than the one whose length was asked";

LRESULT CALLBACK answer(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    static std::wstring_view text = kFirstText;
    switch (message) {
        case WM_GETTEXTLENGTH: {
            const auto length = static_cast<LRESULT>(text.size());
            text = kLaterText;
            return length;
        }
        case WM_GETTEXT: {
            if (wparam == 0) return 0;
            const size_t copied = text.copy(reinterpret_cast<wchar_t*>(lparam), wparam - 1);
            reinterpret_cast<wchar_t*>(lparam)[copied] = L'\0';
            return static_cast<LRESULT>(copied);
        }
        case WM_DESTROY: PostQuitMessage(0); return 0;
        default: return DefWindowProcW(window, message, wparam, lparam);
    }
}

}  // namespace

int wmain() {
    const WNDCLASSW kind{
        .lpfnWndProc = answer, .hInstance = GetModuleHandleW(nullptr), .lpszClassName = L"ChangingText"};
    RegisterClassW(&kind);
    CreateWindowExW(0, kind.lpszClassName, nullptr, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 100, nullptr, nullptr,
                    kind.hInstance, nullptr);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
    return 0;
}
