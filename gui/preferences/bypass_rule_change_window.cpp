#include "gui/preferences/bypass_rule_change_window.h"

#include <memory>

#include "common/bypass/rule_entry.h"
#include "gui/preferences/child_dialog.h"
#include "gui/preferences/rule_type_combo.h"
#include "gui/runtime/dispatch_queue.h"

namespace {

constexpr int kWidth = 330;

LRESULT CALLBACK rule_change_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept;

class RuleChange : public std::enable_shared_from_this<RuleChange> {
public:
    RuleChange(const BypassRule& rule, SaveRule save_rule) : save_rule_(std::move(save_rule)) {
        if (!dialog_) return;
        winui::page_builder page = dialog_.start_page(12, 12);
        add_controls(page, rule);
        types_.select(rule.type);
        update_save_button();
        dialog_.show(page);
        SetFocus(field_);
        field_.send(EM_SETSEL, 0, -1);
    }

    HWND window() const { return dialog_.window(); }

    // False for a message that is left to Windows. May destroy this object.
    bool handle(UINT message, WPARAM wparam, LPARAM lparam) {
        if (message == WM_CLOSE) close();
        if (message == WM_COMMAND) command(wparam, lparam);
        return message == WM_CLOSE || message == WM_COMMAND;
    }

private:
    void add_controls(winui::page_builder& page, const BypassRule& rule) {
        page.add_row(24, [&](winui::row& row) {
            row.add_label(10, 45, L"Value:");
            field_ =
                row.add_control(60, 260, 20, L"edit", rule.display_value(), WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL);
        });
        page.skip(6);
        page.add_row(24, [this](winui::row& row) {
            row.add_label(10, 45, L"Type:");
            types_ = RuleTypeCombo(row.add_combo(60, 130, 120, 22));
        });
        page.skip(16);
        page.add_row(25, [this](winui::row& row) {
            close_ = row.add_button(152, 80, 25, L"Close");
            save_ = row.add_button(240, 80, 25, L"Save");
        });

        winui::command_map& commands = dialog_.commands();
        commands.add(close_, BN_CLICKED, [this] { close(); });
        commands.add(save_, BN_CLICKED, [this] { save(); });
        commands.add(field_, EN_CHANGE, [this] { update_save_button(); });
        commands.add(types_.handle(), CBN_SELCHANGE, [this] { update_save_button(); });
    }

    // Enter and Escape come without a control.
    void command(WPARAM wparam, LPARAM lparam) {
        if (lparam != 0) {
            dialog_.commands().dispatch_command(wparam, lparam);
        } else if (LOWORD(wparam) == IDOK && GetFocus() != close_) {
            save();
        } else if (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL) {
            close();
        }
    }

    std::optional<BypassRule> entry() const { return validate_bypass_rule_value(field_.text(), types_.selected()); }

    void update_save_button() const { save_.enable(!saving_ && entry()); }

    void save() {
        const auto rule = entry();
        if (saving_ || !rule) return;
        saving_ = true;
        update_save_button();
        // The callback asks questions, during which the window can be destroyed.
        dispatch_async(get_main_queue(), [weak = weak_from_this(), save_rule = save_rule_, rule] {
            if (weak.expired()) return;
            const bool done = save_rule(*rule);
            if (const auto self = weak.lock()) self->saved(done);
        });
    }

    void saved(bool done) {
        saving_ = false;
        done ? close() : update_save_button();
    }

    void close() const {
        if (!saving_) destroy_bypass_rule_change_window();
    }

    SaveRule save_rule_;
    bool saving_ = false;
    ChildDialog dialog_{L"lumrel_bypass_rule_change_window_class", rule_change_window_proc, L"Modify Rule", kWidth};
    winui::control_ref field_;
    RuleTypeCombo types_;
    winui::control_ref close_;
    winui::control_ref save_;
};

std::shared_ptr<RuleChange> change;

LRESULT CALLBACK rule_change_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept {
    return change && change->handle(message, wparam, lparam) ? 0 : DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace

void show_bypass_rule_change_window(const BypassRule& rule, SaveRule save) {
    change.reset();
    change = std::make_shared<RuleChange>(rule, std::move(save));
}

void destroy_bypass_rule_change_window() {
    change.reset();
}

HWND bypass_rule_change_window() {
    return change ? change->window() : nullptr;
}
