// Error boxes once there is a main window: they belong to it, come one at a time, and hold up no worker thread.
#pragma once

#include <string>

#include "gui/runtime/error_report.h"

class MainWindowErrorPresenter final : public ErrorPresenter {
public:
    void show(const std::wstring& title, const std::wstring& text) override;
};

namespace DisplayError {

// The API server's box. It offers to open `link` when that is a web address. Returns at once.
void DisplayAPIErrorWithURL(std::wstring message, const std::string& link);

}  // namespace DisplayError
