// Files, paths and the standard streams on Windows.
#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <array>

#include "common/file.h"
#include "common/handle.h"
#include "common/safe_file.h"
#include "common/utf.h"
#include "proxy/platform/platform.h"

namespace drovel {
namespace {

constexpr DWORD kLongestFullPath = 2047;

HANDLE handle_of(const File& file) {
    return reinterpret_cast<HANDLE>(_get_osfhandle(file.get()));
}

File descriptor_of(common::Handle handle, int flags) {
    if (!handle) return {};
    File file(_open_osfhandle(reinterpret_cast<intptr_t>(handle.get()), flags));
    if (file) handle.release();
    return file;
}

DWORD attributes_of(const std::string& path) {
    return GetFileAttributesW(common::to_wide(path).c_str());
}

}  // namespace

bool change_folder(const std::string& path) {
    return SetCurrentDirectoryW(common::to_wide(path).c_str());
}

void file_close(int descriptor) {
    _commit(descriptor);
    _close(descriptor);
}

File file_open(const std::string& path, FileMode mode) {
    const bool reading = mode == FileMode::read;
    common::Handle handle(CreateFileW(common::to_wide(path).c_str(), GENERIC_READ | (reading ? 0 : GENERIC_WRITE),
                                      common::kShareEverything, nullptr, reading ? OPEN_EXISTING : CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr));
    return descriptor_of(std::move(handle), reading ? _O_RDONLY : _O_RDWR);
}

File file_open_without_links(const std::string& full_path) {
    return descriptor_of(
        common::open_without_links(common::to_wide(full_path), GENERIC_READ, common::kShareEverything, OPEN_EXISTING),
        _O_RDONLY);
}

int64_t file_size(const File& file) {
    LARGE_INTEGER size;
    return GetFileSizeEx(handle_of(file), &size) ? size.QuadPart : 0;
}

std::optional<std::string> file_read_all(const File& file) {
    return common::read_all(handle_of(file));
}

bool file_write_all(const File& file, std::string_view bytes) {
    return common::write_all(handle_of(file), bytes);
}

void file_commit(const File& file) {
    FlushFileBuffers(handle_of(file));
}

void file_delete(const std::string& path) {
    const std::wstring wide = common::to_wide(path);
    SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(wide.c_str());
}

bool is_regular_file(const std::string& path) {
    const DWORD attributes = attributes_of(path);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE));
}

std::optional<std::string> existing_full_path(const std::string& path) {
    std::array<wchar_t, kLongestFullPath + 1> wide;
    const DWORD length = GetFullPathNameW(common::to_wide(path).c_str(), wide.size(), wide.data(), nullptr);
    if (length == 0 || length > kLongestFullPath) return std::nullopt;
    std::string full = common::to_utf8(std::wstring_view(wide.data(), length));
    if (attributes_of(full) == INVALID_FILE_ATTRIBUTES) return std::nullopt;
    std::ranges::replace(full, '\\', '/');
    if (full.ends_with('/')) full.pop_back();
    return full;
}

void write_standard_output(std::string_view text) {
    common::write_all(GetStdHandle(STD_OUTPUT_HANDLE), text);
}

void write_standard_error(std::string_view text) {
    common::write_all(GetStdHandle(STD_ERROR_HANDLE), text);
}

void write_debugger_output(const std::string& text) {
    OutputDebugStringA(text.c_str());
}

std::string read_standard_input() {
    std::array<char, 4096> bytes;
    DWORD count = 0;
    if (!ReadFile(GetStdHandle(STD_INPUT_HANDLE), bytes.data(), bytes.size(), &count, nullptr)) return {};
    return {bytes.data(), count};
}

std::optional<size_t> standard_input_waiting() {
    DWORD count = 0;
    if (!PeekNamedPipe(GetStdHandle(STD_INPUT_HANDLE), nullptr, 0, nullptr, &count, nullptr)) return std::nullopt;
    return count;
}

}  // namespace drovel
