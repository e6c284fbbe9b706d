// The controls of the connection view. They exist except while the sign-in sheet stands in their place.
#pragma once

#include "gui/shell/connection_view/server_combo.h"
#include "gui/winui/page_builder.h"
#include "gui/winui/pictures.h"

class ConnectionDisplay {
public:
    // Fills the window and sizes it to the page. There is one display at a time.
    explicit ConnectionDisplay(HWND window);
    ~ConnectionDisplay();

    // Null while there is none. Ask again after every dialog and menu: the sheet may have come meanwhile.
    static ConnectionDisplay* current();

    void show() const;
    void set_busy(bool busy);
    void set_configuration_date(const std::wstring& date, bool is_current);

    ServerCombo servers;
    winui::control_ref connection_button;
    winui::control_ref connect_button;
    winui::control_ref status_label;
    winui::control_ref proxy_warning;
    winui::control_ref duration_value;
    winui::control_ref bytes_received_value;
    winui::control_ref bytes_sent_value;
    winui::control_ref ipv4_value;
    winui::control_ref ipv6_value;
    winui::control_ref tun_notice;

    // The signs of an ageing configuration. Shared, so that an open menu keeps its own.
    std::shared_ptr<winui::Bitmap> warning_bitmap;
    std::shared_ptr<winui::Bitmap> error_bitmap;

private:
    void add_choice_rows(winui::page_builder& page);
    void add_status_rows(winui::page_builder& page);
    void fit_window_to_page();
    void decorate_controls();

    HWND window_;
    winui::Bitmap background_bitmap_;
    winui::Icon options_icon_;
    winui::control_ref options_button_;
    winui::control_ref configuration_value_;
    winui::control_ref busy_animation_;
    int group_top_ = 0;
    bool configuration_is_red_ = false;
    winui::command_map commands_;  // stays empty: these controls are routed by their identifiers
    winui::layout layout_;         // last, so that the controls go before their pictures
};
