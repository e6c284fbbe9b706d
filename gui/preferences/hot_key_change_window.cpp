#include "gui/preferences/hot_key_change_window.h"

#include <optional>

#include "common/utf.h"
#include "gui/preferences/child_dialog.h"
#include "gui/runtime/error_report.h"
#include "gui/winui/hot_key_manager.h"
#include "gui/winui/hot_key_names.h"

namespace {

constexpr int kWidth = 210;

int held_modifiers() {
    const auto held = [](int key) { return GetKeyState(key) < 0; };
    return (held(VK_CONTROL) ? MOD_CONTROL : 0) | (held(VK_MENU) ? MOD_ALT : 0) | (held(VK_SHIFT) ? MOD_SHIFT : 0) |
           (held(VK_LWIN) || held(VK_RWIN) ? MOD_WIN : 0);
}

LRESULT CALLBACK hot_key_change_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept;

class HotKeyChange {
public:
    HotKeyChange(HotKeyType type, std::function<void()> completion) : type_(type), completion_(std::move(completion)) {
        if (!dialog_) return;
        winui::page_builder page = dialog_.start_page(10, 14);
        page.add_row(20, [this](winui::row& row) {
            row.add_label(10, 55, L"Shortcut:");
            field_ = row.add_control(68, 132, 20, L"STATIC", L"", WS_BORDER);
        });
        page.skip(24);
        page.add_row(25, [this](winui::row& row) {
            dialog_.commands().add(row.add_button(10, 72, 25, L"Reset"), BN_CLICKED, [this] { reset(); });
            dialog_.commands().add(row.add_button(128, 72, 25, L"Close"), BN_CLICKED, [this] { close(); });
        });
        show(hot_key_for_type(type));
        dialog_.show(page);
    }

    // False for a message that is left to Windows. May destroy this object.
    bool handle(UINT message, WPARAM wparam, LPARAM lparam) {
        switch (message) {
            case WM_KEYDOWN:
            case WM_SYSKEYDOWN: return key_pressed(message, {static_cast<int>(wparam), held_modifiers()});
            case WM_COMMAND: return dialog_.commands().dispatch_command(wparam, lparam);
            case WM_CLOSE: close(); return true;
            default: return false;
        }
    }

private:
    bool key_pressed(UINT message, const HotKey& pressed) {
        const bool is_alt_f4 = message == WM_SYSKEYDOWN && pressed.key_code == VK_F4 && (pressed.modifiers & MOD_ALT);
        if (is_alt_f4 || !is_valid_hot_key(pressed)) return false;
        captured_ = pressed;
        show(pressed);
        return true;
    }

    void reset() {
        captured_ = default_hot_key(type_);
        show(*captured_);
        SetFocus(dialog_.window());  // keys are captured only while the window itself has the focus
    }

    void show(const HotKey& hot_key) const { field_.set_text(common::to_wide(hot_key_text(hot_key))); }

    void close() {
        if (captured_ && !HotKeyManager::instance().set_hot_key(type_, *captured_)) {
            DisplayError::DisplayTitle(L"Hotkey not changed",
                                       L"%S is assigned to another action, or Windows refused it.\n\nCode V34A58",
                                       hot_key_text(*captured_).c_str());
        }
        const std::function<void()> completion = std::move(completion_);
        destroy_hot_key_change_window();
        completion();
    }

    HotKeyType type_;
    std::function<void()> completion_;
    std::optional<HotKey> captured_;
    ChildDialog dialog_{L"lumrel_hotkey_change_window_class", hot_key_change_window_proc, L"Modify Hotkey", kWidth};
    winui::control_ref field_;
};

std::unique_ptr<HotKeyChange> change;

LRESULT CALLBACK hot_key_change_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept {
    return change && change->handle(message, wparam, lparam) ? 0 : DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace

void show_hot_key_change_window(HotKeyType type, std::function<void()> completion) {
    change.reset();
    change = std::make_unique<HotKeyChange>(type, std::move(completion));
}

void destroy_hot_key_change_window() {
    change.reset();
}
