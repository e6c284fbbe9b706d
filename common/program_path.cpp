#include "common/program_path.h"

#include "common/win32.h"

namespace common {

std::wstring program_path() {
    for (std::wstring path(MAX_PATH, L'\0');; path.resize(path.size() * 2)) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length < path.size()) return path.substr(0, length);
    }
}

std::wstring program_folder() {
    const std::wstring path = program_path();
    const size_t separator = path.find_last_of(L"\\/");
    return separator == std::wstring::npos ? std::wstring() : path.substr(0, separator);
}

std::wstring sibling_path(std::wstring_view file_name) {
    std::wstring folder = program_folder();
    return folder.empty() ? folder : folder.append(L"\\").append(file_name);
}

}  // namespace common
