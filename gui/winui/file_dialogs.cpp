#include "gui/winui/file_dialogs.h"

#include <commdlg.h>

namespace winui {
namespace {

constexpr DWORD kLongestPath = 32768;

std::optional<std::wstring> show(const FileDialog& dialog, decltype(&GetOpenFileNameW) run, DWORD flags) {
    std::wstring filters;
    for (const FileFilter& filter : dialog.filters)
        filters.append(filter.description).append(1, L'\0').append(filter.patterns).append(1, L'\0');
    std::wstring path = dialog.file_name;
    path.resize(kLongestPath);

    OPENFILENAMEW request{.lStructSize = sizeof request,
                          .hwndOwner = dialog.owner,
                          .lpstrFilter = filters.c_str(),
                          .lpstrFile = path.data(),
                          .nMaxFile = kLongestPath,
                          .lpstrInitialDir = dialog.start_folder.empty() ? nullptr : dialog.start_folder.c_str(),
                          .lpstrTitle = dialog.title,
                          .Flags = flags | OFN_EXPLORER | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR,
                          .lpstrDefExt = dialog.default_extension};
    if (!run(&request)) return std::nullopt;
    return path.c_str();
}

}  // namespace

std::optional<std::wstring> choose_file_to_open(const FileDialog& dialog) {
    return show(dialog, GetOpenFileNameW, OFN_FILEMUSTEXIST);
}

std::optional<std::wstring> choose_file_to_save(const FileDialog& dialog) {
    return show(dialog, GetSaveFileNameW, OFN_OVERWRITEPROMPT);
}

}  // namespace winui
