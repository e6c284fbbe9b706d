// The VPN Bypass page: the switch, a field for new rules, and the list of the stored ones.
#include "common/bypass/rule_entry.h"
#include "common/bypass/rule_text.h"
#include "gui/preferences/bypass_rule_edits.h"
#include "gui/preferences/bypass_rule_list.h"
#include "gui/preferences/pages/page.h"
#include "gui/preferences/rule_type_combo.h"
#include "gui/runtime/dispatch_queue.h"
#include "gui/settings/bypass_rules.h"
#include "gui/settings/program_settings.h"

#include <commctrl.h>

namespace {

constexpr int kWidth = 480;
constexpr int kContentWidth = 463;

constexpr wchar_t kExplanation[] =
    L"Domain, IP and CIDR rules route traffic: a destination that matches one leaves this computer directly instead of "
    L"through the VPN. DNS Only rules affect only name lookups: their names resolve with the local network's DNS. Add "
    L"one for a name that a bypassed site points to, such as its CDN, when the site is slow.";

class BypassPage final : public PreferencesPage {
public:
    explicit BypassPage(const PageContext& context) {
        winui::page_builder page = start_page(context, kWidth);
        add_switch(page, {L"Bypass XTLS or SRW VPN using rules",
                          settings_get_bypass_vpn,
                          change_bypass_vpn,
                          {.width = kContentWidth}});
        page.add_row(80, [](winui::row& row) {
            winui::set_text_color(row.add_label(29, 446, kExplanation, 80), GetSysColor(COLOR_GRAYTEXT));
        });
        page.skip(8);
        page.add_row(26, [&](winui::row& row) { add_inputs(row, context.commands); });
        page.skip(6);
        page.add_row(220, [&](winui::row& row) { list_.create(row, 12, {kContentWidth, 220}, context.commands); });
        page.finish();
        text_changed();
    }

    void refresh() override {
        PreferencesPage::refresh();
        list_.fill(settings_get_bypass_rules());
    }

    void enter_pressed() override {
        if (GetFocus() == field_ || GetFocus() == add_) add_rule();
    }

    void draw_item(const DRAWITEMSTRUCT& item) override { list_.draw(item); }

private:
    void add_inputs(winui::row& row, winui::command_map& commands) {
        field_ = row.add_control(12, 257, 24, L"edit", L"", WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL);
        field_.send(EM_SETCUEBANNER, TRUE, L"example.com, 192.0.2.1 or 10.0.0.0/8");
        types_ = RuleTypeCombo(row.add_combo(277, 120, 120, 24));
        add_ = row.add_button(405, 70, 24, L"Add");

        commands.add(field_, EN_CHANGE, [this] { text_changed(); });
        commands.add(add_, BN_CLICKED, [this] { add_rule(); });
        commands.add(types_.handle(), CBN_SELCHANGE, [this] {
            type_chosen_ = true;
            add_.enable(entered_rule().has_value());
        });
    }

    std::optional<BypassRule> entered_rule() const {
        return validate_bypass_rule_value(field_.text(), types_.selected());
    }

    // The type follows what is typed until the user picks one.
    void text_changed() {
        const std::wstring text = remove_white_space(field_.text());
        if (text.empty()) type_chosen_ = false;
        if (!type_chosen_) types_.select(bypass_rule_value_type(text));
        add_.enable(entered_rule().has_value());
    }

    // A rule that was not stored stays in the field. The window can close while a question is open.
    void add_rule() const {
        const auto rule = entered_rule();
        if (!rule) return;
        dispatch_async(get_main_queue(), [rule, field = field_] {
            if (!add_bypass_rule(*rule) || !IsChild(preferences_window(), field)) return;
            SetFocus(field);
            field.set_text(L"");
        });
    }

    winui::control_ref field_;
    RuleTypeCombo types_;
    winui::control_ref add_;
    BypassRuleList list_;
    bool type_chosen_ = false;
};

}  // namespace

std::unique_ptr<PreferencesPage> build_bypass_page(const PageContext& context) {
    return std::make_unique<BypassPage>(context);
}
