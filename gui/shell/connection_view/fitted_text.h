// Measures text in a control's font, and shortens it to fit.
#pragma once

#include <functional>
#include <string>

#include "gui/winui/control.h"

// One line, taken literally. It holds the control's device context, so make one for many texts.
class TextMeasure {
public:
    explicit TextMeasure(winui::control_ref control);
    TextMeasure(const TextMeasure&) = delete;
    TextMeasure& operator=(const TextMeasure&) = delete;
    ~TextMeasure();

    // Pixels; 0 on failure.
    int operator()(std::wstring_view text) const;

private:
    HWND control_;
    HDC context_;
    HGDIOBJ previous_font_;
};

// The text, or its longest beginning that fits with "..." behind it. Empty when not even the dots fit.
std::wstring fit_text_with_ellipsis(const std::wstring& text, int width,
                                    const std::function<int(std::wstring_view)>& measure);

// The caption of a split button, shortened to the room beside its picture and arrow, and shown literally.
void set_fitted_button_text(winui::control_ref button, const std::wstring& text);
