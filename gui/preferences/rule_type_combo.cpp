#include "gui/preferences/rule_type_combo.h"

#include <algorithm>

#include "common/bypass/rule_text.h"

RuleTypeCombo::RuleTypeCombo(winui::control_ref combo) : combo_(combo) {
    for (const bypass_rule_type type : all_bypass_rule_types())
        combo_.send(CB_ADDSTRING, 0, bypass_rule_type_display_name(type).c_str());
}

bypass_rule_type RuleTypeCombo::selected() const {
    const LRESULT index = combo_.send(CB_GETCURSEL);
    return index == CB_ERR ? bypass_rule_type::exact_domain : all_bypass_rule_types()[index];
}

void RuleTypeCombo::select(bypass_rule_type type) const {
    const auto types = all_bypass_rule_types();
    combo_.send(CB_SETCURSEL, std::ranges::find(types, type) - types.begin());
}
