#include "gui/trace/window/program_path.h"

#include "gui/helperclient/paths.h"
#include "gui/runtime/folders.h"

namespace {

constexpr DWORD kLongestPath = 32768;
constexpr size_t kDriveRootLength = 3;

bool has_drive(std::wstring_view path) {
    return path.size() >= kDriveRootLength && path[1] == L':' && (path[2] == L'\\' || path[2] == L'/');
}

// Works on the text alone. Empty for a relative path.
std::wstring full_path_of(std::wstring_view text) {
    std::wstring expanded(kLongestPath, L'\0');
    const DWORD size = ExpandEnvironmentStringsW(trim_path_text(text).c_str(), expanded.data(), kLongestPath);
    if (size == 0 || size > kLongestPath || !(has_drive(expanded) || expanded.starts_with(L"\\\\"))) return {};

    std::wstring full(kLongestPath, L'\0');
    const DWORD length = GetFullPathNameW(expanded.c_str(), kLongestPath, full.data(), nullptr);
    return full.substr(0, length < kLongestPath ? length : 0);
}

}  // namespace

std::wstring trim_path_text(std::wstring_view text) {
    constexpr wchar_t kTrimmed[] = L" \t\"";
    const size_t first = text.find_first_not_of(kTrimmed);
    if (first == std::wstring_view::npos) return {};
    return std::wstring(text.substr(first, text.find_last_not_of(kTrimmed) + 1 - first));
}

bool has_extension(std::wstring_view path, std::wstring_view extension) {
    return path.size() > extension.size() && is_same_path(path.substr(path.size() - extension.size()), extension);
}

bool names_network_path(std::wstring_view text) {
    const std::wstring path = full_path_of(text);
    return has_drive(path) ? GetDriveTypeW(path.substr(0, kDriveRootLength).c_str()) == DRIVE_REMOTE : !path.empty();
}

std::wstring normalize_program_path(std::wstring_view text) {
    const std::wstring path = full_path_of(text);
    bool is_folder = false;
    if (!path_exists_ex(path, &is_folder)) return {};
    if (is_folder) return strip_trailing_separators(path);
    return is_exe_path(path) ? path : L"";
}
