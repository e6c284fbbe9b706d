#include "helper/service/library/paths.h"

#include "common/program_path.h"
#include "common/text.h"
#include "common/utf.h"
#include "common/win32.h"
#include "helper/service/library/files.h"

namespace lumrel {
namespace {

constexpr DWORD kWidePathRoom = 2048;
constexpr size_t kLongestPath = 1023;  // what a reply can carry
constexpr std::string_view kSeparators = "/\\";

std::string library_path(std::wstring_view path) {
    std::string converted = common::replace_all(common::to_utf8(path), "\\", "/");
    if (converted.ends_with('/')) converted.pop_back();
    return converted;
}

}  // namespace

std::optional<std::wstring> utf8_to_wide(std::string_view text) {
    if (!common::is_valid_utf8(text) || text.find('\0') != std::string_view::npos) return std::nullopt;
    return common::to_wide(text);
}

std::wstring windows_path(std::string_view path) {
    return common::to_wide(common::replace_all(path, "/", "\\"));
}

std::optional<std::string> path_full(std::string_view path) {
    const std::optional<std::wstring> wide = utf8_to_wide(path);
    if (!wide || wide->empty()) return std::nullopt;
    wchar_t buffer[kWidePathRoom];
    const DWORD length = GetFullPathNameW(wide->c_str(), kWidePathRoom, buffer, nullptr);
    if (length == 0 || length >= kWidePathRoom) return std::nullopt;
    std::string full = library_path({buffer, length});
    if (full.size() > kLongestPath) return std::nullopt;
    return full;
}

std::optional<std::string> path_resolve(std::string_view path) {
    return lumrel_access(std::string(path)) ? path_full(path) : std::nullopt;
}

std::string path_basename(std::string_view path) {
    return std::string(path.substr(path.find_last_of(kSeparators) + 1));
}

std::string path_dirname(std::string_view path) {
    const size_t separator = path.find_last_of(kSeparators);
    return separator == std::string_view::npos ? std::string() : std::string(path.substr(0, separator));
}

bool paths_equal(std::string_view left, std::string_view right) {
    return CompareStringOrdinal(windows_path(left).c_str(), -1, windows_path(right).c_str(), -1, TRUE) == CSTR_EQUAL;
}

const std::string& service_folder() {
    static const std::string folder = library_path(common::program_folder());
    return folder;
}

bool lies_in_folder(std::string_view path, std::string_view folder) {
    return !folder.empty() && paths_equal(path_dirname(path), folder);
}

std::optional<std::string> get_temp_path() {
    wchar_t buffer[MAX_PATH + 1];
    const DWORD length = GetTempPathW(std::size(buffer), buffer);
    if (length == 0 || length >= std::size(buffer)) return std::nullopt;
    return library_path({buffer, length});
}

}  // namespace lumrel
