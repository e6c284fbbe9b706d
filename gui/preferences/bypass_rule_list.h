// The owner-drawn list of bypass rules, with a menu button on every item.
#pragma once

#include <optional>
#include <vector>

#include "common/bypass/rule.h"
#include "gui/winui/page_builder.h"

class BypassRuleList {
public:
    BypassRuleList() = default;
    BypassRuleList(const BypassRuleList&) = delete;
    ~BypassRuleList();

    // In DIP.
    void create(winui::row& row, int x, SIZE size, winui::command_map& commands);

    void fill(std::vector<BypassRule> rules);
    void draw(const DRAWITEMSTRUCT& item) const;

private:
    static LRESULT CALLBACK list_proc(HWND list, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR id,
                                      DWORD_PTR data) noexcept;
    bool handle(UINT message, WPARAM wparam, LPARAM lparam) const;
    bool clicked(POINT point) const;
    void open_context_menu(LPARAM screen_point) const;
    void show_menu(size_t item, POINT client_point) const;
    void paint_empty() const;

    std::optional<size_t> selected_item() const;
    std::optional<size_t> item_at(POINT point) const;
    RECT button_of(size_t item) const;

    winui::control_ref list_;
    std::vector<BypassRule> rules_;
};
