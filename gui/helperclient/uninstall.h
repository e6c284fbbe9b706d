// The two ways to remove the product. Both only start the removal, which acts once this program has exited.
#pragma once

#include <cstdint>

#include "gui/helperclient/installation_info.h"

// Through the Windows Installer: starts a copy of this program with -uninstallafter, which calls run_msi_uninstall.
bool start_uninstaller(const InstallationInfo& info);

// Opens the Windows Installer's removal. False when it did not start, or the text is no product code.
bool run_msi_uninstall(const wchar_t* product_code);

// Without the Windows Installer: starts the clean-up script elevated. Returns 0 or a Windows error code, among them
// ERROR_CANCELLED for a refused elevation prompt and ERROR_NOT_SUPPORTED for a folder that must not be deleted.
uint32_t run_cleanup_script(const InstallationInfo& info);
