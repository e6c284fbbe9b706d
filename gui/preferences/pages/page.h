// A page of the preferences. Its controls are children of the window itself, so that their messages reach it.
#pragma once

#include <memory>
#include <vector>

#include "gui/preferences/preferences_window.h"
#include "gui/winui/page_builder.h"

struct PageContext {
    HWND window;
    POINT origin;
    winui::command_map& commands;
    HFONT heading_font;
    const PreferencesHost& host;
};

class PreferencesPage {
public:
    virtual ~PreferencesPage() = default;

    const winui::layout& layout() const { return layout_; }

    // Shows the present state; called only while the page is the open one.
    virtual void refresh();

    virtual void enter_pressed() {}
    virtual void draw_item(const DRAWITEMSTRUCT&) {}

    // A multi-line field keeps the Tab key for itself and asks the window to move the focus.
    virtual void move_focus(bool /*backwards*/) {}

protected:
    // A check box that shows a stored switch.
    struct Switch {
        std::wstring text;
        std::function<bool()> get;
        winui::check_handler set;
        winui::check_opts options;
    };

    // `width` is the page's minimum, in DIP.
    winui::page_builder start_page(const PageContext& context, int width);

    winui::checkbox add_switch(winui::page_builder& page, const Switch& setting);

    // Indented, and enabled only while `is_available`.
    void add_dependent_switch(winui::page_builder& page, const Switch& setting, std::function<bool()> is_available);

    // For a setter whose change restarts the connection.
    static winui::check_handler gated(void (*set)(bool));

private:
    struct Binding {
        winui::checkbox box;
        std::function<bool()> get;
        std::function<bool()> is_available;
    };

    void bind(winui::page_builder& page, int x, const Switch& setting, std::function<bool()> is_available);
    void refresh_availability() const;

    winui::layout layout_;
    std::vector<Binding> bindings_;
};

std::unique_ptr<PreferencesPage> build_general_page(const PageContext& context);
std::unique_ptr<PreferencesPage> build_accounts_page(const PageContext& context);
std::unique_ptr<PreferencesPage> build_advanced_page(const PageContext& context);
std::unique_ptr<PreferencesPage> build_sharing_page(const PageContext& context);
std::unique_ptr<PreferencesPage> build_bypass_page(const PageContext& context);
