// Error boxes, for any thread. Formats are wide: %s takes wide text and %S narrow text.
#pragma once

#include <cstdarg>
#include <string>

// A box titled "Error".
void show_error_box(const wchar_t* format, ...);

namespace DisplayError {

void DisplayTitle(const wchar_t* title, const wchar_t* format, ...);
void DisplayTitleV(const wchar_t* title, const wchar_t* format, va_list arguments);

}  // namespace DisplayError

// Shows the box at once on the calling thread, then ends the process with exit code 1.
[[noreturn]] void fatal_error_exit(const wchar_t* title, const wchar_t* format, ...);

// This base shows each box at once, on the calling thread and without an owner. The shell installs a presenter
// that leaves the boxes to the main window once that exists.
class ErrorPresenter {
public:
    virtual ~ErrorPresenter() = default;

    virtual void show(const std::wstring& title, const std::wstring& text);
    virtual void show_fatal(const std::wstring& title, const std::wstring& text);
};

// The presenter must outlive its use; null restores the base.
void set_error_presenter(ErrorPresenter* presenter);
