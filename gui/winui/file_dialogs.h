// Windows' dialogs for opening and saving a file.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/win32.h"

namespace winui {

struct FileFilter {
    const wchar_t* description;
    const wchar_t* patterns;
};

inline constexpr FileFilter kAllFiles{L"All files (*.*)", L"*.*"};

struct FileDialog {
    HWND owner;
    const wchar_t* title;
    std::vector<FileFilter> filters;
    std::wstring start_folder;
    std::wstring file_name;
    const wchar_t* default_extension = nullptr;
};

// Modal to the owner; messages are served meanwhile. Nothing when the user cancels.
std::optional<std::wstring> choose_file_to_open(const FileDialog& dialog);
std::optional<std::wstring> choose_file_to_save(const FileDialog& dialog);

}  // namespace winui
