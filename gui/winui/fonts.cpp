#include "gui/winui/fonts.h"

#include <cwchar>

namespace winui {
namespace {

Font message;
Font monospace;

}  // namespace

void create_fonts() {
    NONCLIENTMETRICSW metrics{sizeof metrics};
    if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) return;
    LOGFONTW& description = metrics.lfMessageFont;
    message.reset(CreateFontIndirectW(&description));

    std::wcscpy(description.lfFaceName, L"Courier New");
    description.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
    description.lfQuality = CLEARTYPE_NATURAL_QUALITY;
    monospace.reset(CreateFontIndirectW(&description));
}

void delete_fonts() {
    message.reset();
    monospace.reset();
}

HFONT message_font() {
    return message.get();
}

HFONT monospace_font() {
    return monospace.get();
}

bold_font::bold_font(HFONT base) : base_(base) {
    LOGFONTW description;
    if (!base || GetObjectW(base, sizeof description, &description) != sizeof description) return;
    description.lfWeight = FW_BOLD;
    bold_.reset(CreateFontIndirectW(&description));
}

}  // namespace winui
