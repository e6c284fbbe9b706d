// The paths that an uninstallation works with.
#pragma once

#include <string>
#include <string_view>

#include "common/win32.h"

// A drive's root keeps its backslash.
std::wstring strip_trailing_separators(std::wstring path);

// Compares the texts without regard to case, as the file system does.
bool is_same_path(std::wstring_view left, std::wstring_view right);

bool is_existing_file(const std::wstring& path);

// Each of these is empty when unknown.
std::wstring known_folder_path(const GUID& id);
std::wstring program_base_name();  // the running program's file name without its extension
std::wstring start_menu_folder();  // the product's folder in the start menu of all users
std::wstring public_desktop_folder();
std::wstring system_program_path(std::wstring_view relative_path);

// Whether the folder is, or contains, one of Windows' or the user's own folders, such as Program Files or Downloads.
bool holds_known_folder(const std::wstring& folder);
