#include "gui/preferences/bypass_rule_edits.h"

#include <algorithm>

#include "common/bypass/rule_text.h"
#include "gui/preferences/bypass_rule_change_window.h"
#include "gui/preferences/preferences_window.h"
#include "gui/preferences/questions.h"
#include "gui/preferences/restart_gate.h"
#include "gui/runtime/dispatch_queue.h"
#include "gui/settings/bypass_rules.h"
#include "gui/settings/program_settings.h"

namespace {

using Rules = std::vector<BypassRule>;

bool is_current_connection_bypass_capable() {
    const auto connection = current_connection();
    return connection && (connection->type() == ConnectionType::Xray || connection->type() == ConnectionType::Sirrow);
}

// `matters` is whether the change alters the rules in force.
bool change_gated_bypass(bool matters, const std::function<void()>& apply) {
    const bool changed = change_with_restart(matters && is_current_connection_bypass_capable(), apply);
    refresh_preferences_page();
    return changed;
}

bool store_bypass_rules(const Rules& rules) {
    return change_gated_bypass(settings_get_bypass_vpn(), [&] { settings_set_bypass_rules(rules); });
}

bool store_unless_duplicate(const Rules& rules, const BypassRule& changed) {
    if (std::ranges::count(rules, changed) == 1) return store_bypass_rules(rules);
    ask_in_preferences({.title = L"This rule already exists",
                        .content = L"The list already has the rule \"" + changed.display_value() + L"\" (" +
                                   bypass_rule_type_display_name(changed.type) + L").\n\nCode V34A59",
                        .default_button = IDOK});
    return false;
}

// True when the change window may close.
bool replace_rule(const BypassRule& old, const BypassRule& changed) {
    Rules rules = settings_get_bypass_rules();
    const auto stored = std::ranges::find(rules, old);
    if (stored == rules.end() || (changed.type == old.type && changed.value == old.value)) return true;
    *stored = changed;
    return store_unless_duplicate(rules, changed);
}

bool confirm_removal(const BypassRule& rule) {
    const bool dns_only = rule.type == bypass_rule_type::dns_only;
    return ask_in_preferences({.title = L"Remove the bypass rule for " + rule.display_value() + L"?",
                               .content = dns_only ? L"This name resolves through the VPN again."
                                                   : L"Traffic to this destination goes through the VPN again.",
                               .common_buttons = TDCBF_CANCEL_BUTTON,
                               .buttons = {{IDOK, L"Remove"}},
                               .default_button = IDCANCEL}) == IDOK;
}

}  // namespace

bool add_bypass_rule(const BypassRule& rule) {
    Rules rules = settings_get_bypass_rules();
    rules.push_back(rule);
    return store_unless_duplicate(rules, rule);
}

void change_bypass_vpn(bool on) {
    dispatch_async(get_main_queue(), [on] {
        change_gated_bypass(!settings_get_bypass_rules().empty(), [on] { settings_set_bypass_vpn(on); });
    });
}

void modify_bypass_rule(const BypassRule& rule) {
    dispatch_async(get_main_queue(), [rule] {
        if (preferences_window()) show_bypass_rule_change_window(rule, std::bind_front(replace_rule, rule));
    });
}

void remove_bypass_rule(const BypassRule& rule) {
    dispatch_async(get_main_queue(), [rule] {
        if (!confirm_removal(rule)) return;
        Rules rules = settings_get_bypass_rules();
        if (std::erase(rules, rule) == 0) return refresh_preferences_page();
        store_bypass_rules(rules);
    });
}
