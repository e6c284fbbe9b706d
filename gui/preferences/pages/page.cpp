#include "gui/preferences/pages/page.h"

#include "gui/preferences/restart_gate.h"
#include "gui/winui/fonts.h"

void PreferencesPage::refresh() {
    for (const Binding& binding : bindings_) binding.box.set_check(binding.get());
    refresh_availability();
}

winui::page_builder PreferencesPage::start_page(const PageContext& context, int width) {
    layout_.width = width;
    return {context.window,   context.origin,        {.top = 10, .bottom = 12}, layout_,
            context.commands, winui::message_font(), context.heading_font};
}

winui::checkbox PreferencesPage::add_switch(winui::page_builder& page, const Switch& setting) {
    bind(page, page.metrics().check_x, setting, {});
    return bindings_.back().box;
}

void PreferencesPage::add_dependent_switch(winui::page_builder& page, const Switch& setting,
                                           std::function<bool()> is_available) {
    bind(page, page.metrics().dependent_check_x, setting, std::move(is_available));
}

winui::check_handler PreferencesPage::gated(void (*set)(bool)) {
    return [set](bool on) { change_gated_setting([set, on] { set(on); }); };
}

void PreferencesPage::bind(winui::page_builder& page, int x, const Switch& setting,
                           std::function<bool()> is_available) {
    const auto clicked = [this, set = setting.set](bool on) {
        set(on);
        refresh_availability();
    };
    bindings_.push_back({page.add_check(x, setting.text, setting.get(), clicked, setting.options), setting.get,
                         std::move(is_available)});
}

// A switch may have changed the one that depends on it. Others keep their marks: a gated change is still to come.
void PreferencesPage::refresh_availability() const {
    for (const Binding& binding : bindings_) {
        if (!binding.is_available) continue;
        binding.box.enable(binding.is_available());
        binding.box.set_check(binding.get());
    }
}
