#include "gui/shell/connection_view/fitted_text.h"

#include "gui/winui/popup_menu.h"

#include <commctrl.h>

namespace {

constexpr wchar_t kEllipsis[] = L"...";

int button_text_width(winui::control_ref button) {
    RECT client{};
    GetClientRect(button, &client);

    RECT margin{};
    const int margins =
        button.send(BCM_GETTEXTMARGIN, 0, &margin) ? margin.left + margin.right : 2 * GetSystemMetrics(SM_CXEDGE);

    BUTTON_SPLITINFO split{.mask = BCSIF_SIZE};
    const bool knows_arrow = button.send(BCM_GETSPLITINFO, 0, &split) && split.size.cx > 0;
    const int arrow = knows_arrow ? split.size.cx : GetSystemMetrics(SM_CXVSCROLL);

    BITMAP picture{};
    GetObjectW(reinterpret_cast<HBITMAP>(button.send(BM_GETIMAGE, IMAGE_BITMAP)), sizeof picture, &picture);
    return client.right - margins - arrow - picture.bmWidth;
}

}  // namespace

TextMeasure::TextMeasure(winui::control_ref control)
    : control_(control),
      context_(GetDC(control)),
      previous_font_(SelectObject(context_, reinterpret_cast<HFONT>(control.send(WM_GETFONT)))) {}

TextMeasure::~TextMeasure() {
    SelectObject(context_, previous_font_);
    ReleaseDC(control_, context_);
}

int TextMeasure::operator()(std::wstring_view text) const {
    RECT box{};
    DrawTextW(context_, text.data(), static_cast<int>(text.size()), &box, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    return box.right;
}

std::wstring fit_text_with_ellipsis(const std::wstring& text, int width,
                                    const std::function<int(std::wstring_view)>& measure) {
    if (width <= 0) return {};
    if (measure(text) <= width) return text;
    const int room = width - measure(kEllipsis);
    if (room < 0) return {};

    size_t fits = 0;
    for (size_t limit = text.size(); fits < limit;) {
        const size_t middle = fits + (limit - fits + 1) / 2;
        if (measure(std::wstring_view(text).substr(0, middle)) > room) {
            limit = middle - 1;
        } else {
            fits = middle;
        }
    }
    if (fits > 0 && IS_HIGH_SURROGATE(text[fits - 1])) --fits;
    return text.substr(0, fits) + kEllipsis;
}

void set_fitted_button_text(winui::control_ref button, const std::wstring& text) {
    const TextMeasure measure(button);
    button.update_text(
        winui::escape_mnemonics(fit_text_with_ellipsis(text, button_text_width(button), std::cref(measure))));
}
