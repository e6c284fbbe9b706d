// A drop-down list of the bypass rules' types.
#pragma once

#include "common/bypass/rule.h"
#include "gui/winui/control.h"

class RuleTypeCombo {
public:
    RuleTypeCombo() = default;

    // Fills an empty combo box.
    explicit RuleTypeCombo(winui::control_ref combo);

    HWND handle() const { return combo_; }
    bypass_rule_type selected() const;
    void select(bypass_rule_type type) const;

private:
    winui::control_ref combo_;
};
