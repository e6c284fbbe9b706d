// The Accounts page: the first account's name, expiry and last problem, read-only.
#include "gui/preferences/pages/page.h"

namespace {

constexpr int kWidth = 420;

class AccountsPage final : public PreferencesPage {
public:
    explicit AccountsPage(const PageContext& context) : host_(context.host) {
        winui::page_builder page = start_page(context, kWidth);
        page.add_row(17, [this](winui::row& row) { name_ = add_line(row, L"Account:", L"", 16); });
        page.add_row(17, [this](winui::row& row) { expiry_ = add_line(row, L"Expires:", L"unknown", 16); });
        page.add_row(
            60, [this](winui::row& row) { warning_ = add_line(row, L"Warning:", L"", 60); }, /*hidden=*/true);
        page.finish();
    }

    void refresh() override {
        const AccountSummary account = host_.first_account();
        name_.value.update_text(account.name);
        expiry_.value.update_text(account.expiry);
        warning_.value.update_text(account.warning);
        warning_.caption.show(!account.warning.empty());
        warning_.value.show(!account.warning.empty());
    }

private:
    struct Line {
        winui::control_ref caption;
        winui::control_ref value;
    };

    static Line add_line(winui::row& row, const wchar_t* caption, const wchar_t* value, int height) {
        return {row.add_label(5, 55, caption, height), row.add_control(62, 340, height, L"STATIC", value, SS_NOPREFIX)};
    }

    const PreferencesHost& host_;
    Line name_;
    Line expiry_;
    Line warning_;
};

}  // namespace

std::unique_ptr<PreferencesPage> build_accounts_page(const PageContext& context) {
    return std::make_unique<AccountsPage>(context);
}
