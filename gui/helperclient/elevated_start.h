// Starts a program as an administrator through the shell, whose permission prompt belongs to the program's window.
#pragma once

#include <functional>

#include "common/win32.h"

#include <shellapi.h>

// The window that the prompts belong to, which the callback first brings to the front. Any thread may call it.
// Without it, or when it gives null, a prompt has no owner, and Windows may only flash it in the taskbar.
void set_elevation_owner(std::function<HWND()> owner);

// ShellExecuteExW with the verb "runas", owned by that window, on a thread with COM, which the shell's handlers
// need. As ShellExecuteExW: false with GetLastError, which is ERROR_CANCELLED when the user refused the prompt.
bool start_elevated(SHELLEXECUTEINFOW& start);
