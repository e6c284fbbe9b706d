// The Sharing page: offers the local proxy to other computers, and shows where it listens.
#include <algorithm>
#include <array>

#include "common/utf.h"
#include "gui/connection/network_monitor.h"
#include "gui/preferences/pages/page.h"
#include "gui/preferences/pages/sharing_choices.h"
#include "gui/preferences/restart_gate.h"
#include "gui/settings/connection_share.h"
#include "gui/settings/program_settings.h"

namespace {

constexpr int kWidth = 420;

ShareChoice effective_choice() {
    return {settings_get_effective_connection_share_interface_id(),
            settings_get_effective_connection_share_ip_address()};
}

std::vector<ListeningAddress> shared_listeners() {
    const auto connection = current_connection();
    const bool shared = connection && connection->state() == ConnectionState::Connected &&
                        settings_get_share_proxy_connection() && current_connection_is_proxy();
    return shared ? connection->listening_addresses() : std::vector<ListeningAddress>();
}

// The read-only fields of one protocol, from which the user can copy.
struct ListenerFields {
    winui::control_ref address;
    winui::control_ref port;

    void build(winui::page_builder& page, const wchar_t* caption) {
        page.add_row(35, [&](winui::row& row) {
            row.add_label(19, 55, caption);
            address = row.add_edit(75, 220, 35);
            port = row.add_edit(315, 65, 20);
        });
    }

    void show(const std::vector<ListeningAddress>& listeners, ListeningProtocol protocol) const {
        std::string hosts;
        std::wstring first_port;
        for (const ListeningAddress& listener : listeners) {
            if (listener.protocol != protocol) continue;
            if (hosts.empty()) first_port = std::to_wstring(listener.port);
            hosts += (hosts.empty() ? "" : " and ") + listener.host;
        }
        address.update_text(common::to_wide(hosts));
        port.update_text(first_port);
    }
};

class SharingPage final : public PreferencesPage {
public:
    explicit SharingPage(const PageContext& context) {
        winui::page_builder page = start_page(context, kWidth);
        page.add_heading(L"Connection sharing:");
        share_ = add_switch(page, {L"Share SRW or XTLS connections on my network", settings_get_share_proxy_connection,
                                   gated(settings_set_share_proxy_connection)});
        page.skip(6);
        page.add_row(24, [this](winui::row& row) {
            caption_ = row.add_label(19, 55, L"Share on:");
            combo_ = row.add_combo(75, 305, 160, 0);
        });
        context.commands.add(combo_, CBN_SELCHANGE, [this] { selection_changed(); });
        page.skip(22);
        socks_.build(page, L"SOCKS:");
        page.skip(7);
        http_.build(page, L"HTTP:");
        page.finish();
    }

    void refresh() override {
        PreferencesPage::refresh();
        fill_choices();
        const std::vector<ListeningAddress> listeners = shared_listeners();
        socks_.show(listeners, ListeningProtocol::Socks);
        http_.show(listeners, ListeningProtocol::Http);
    }

    void move_focus(bool backwards) override {
        const std::array<HWND, 6> order{combo_, socks_.address, socks_.port, http_.address, http_.port, share_};
        const auto field = std::find(order.begin() + 1, order.end() - 1, GetFocus());
        if (field == order.end() - 1) return;
        const HWND target = field[backwards ? -1 : 1];
        SetFocus(IsWindowEnabled(target) && IsWindowVisible(target) ? target : order.back());
    }

private:
    void fill_choices() {
        choices_.clear();
        std::string primary;
        if (const auto monitor = NetworkMonitor::instance()) {
            for (const ShareableAddress& address : monitor->shareable_addresses())
                choices_.push_back({address.interface_id, address.ip_address});
            primary = monitor->primary_interface_name();
        }

        combo_.send(WM_SETREDRAW, FALSE);
        combo_.send(CB_RESETCONTENT);
        for (const ShareChoice& choice : choices_) {
            const bool marked = choices_.size() > 1 && choice.interface_id == primary;
            combo_.send(CB_ADDSTRING, 0, common::to_wide(choice.ip_address + (marked ? " (default)" : "")).c_str());
        }
        if (const auto shown = shown_share_choice(choices_, effective_choice(), primary))
            combo_.send(CB_SETCURSEL, *shown);
        combo_.send(WM_SETREDRAW, TRUE);
        caption_.enable(!choices_.empty());
        combo_.enable(!choices_.empty());
        InvalidateRect(combo_, nullptr, TRUE);
    }

    void selection_changed() const {
        const auto selected = static_cast<size_t>(combo_.send(CB_GETCURSEL));
        if (selected >= choices_.size()) return;
        const ShareChoice& choice = choices_[selected];
        if (choice.interface_id.empty() || choice == effective_choice()) return;
        change_gated_setting(
            [choice] { settings_set_pending_connection_share(choice.interface_id, choice.ip_address); });
    }

    winui::checkbox share_;
    winui::control_ref caption_;
    winui::control_ref combo_;
    ListenerFields socks_;
    ListenerFields http_;
    std::vector<ShareChoice> choices_;  // in the combo box's order
};

}  // namespace

std::unique_ptr<PreferencesPage> build_sharing_page(const PageContext& context) {
    return std::make_unique<SharingPage>(context);
}
