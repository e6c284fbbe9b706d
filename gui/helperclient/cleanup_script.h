// The PowerShell script that removes the product when the Windows Installer cannot.
#pragma once

#include <string>
#include <string_view>

#include "gui/helperclient/installation_info.h"

// Waits for this process to end; removes the service, the folder, the shortcuts and the registry keys; tells the user.
std::wstring build_cleanup_script(const InstallationInfo& info);

// The text as a single-quoted literal, in which nothing is expanded.
std::wstring powershell_quote(std::wstring_view text);
