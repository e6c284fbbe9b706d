#include "common/file.h"

#include <algorithm>

#include "common/handle.h"

namespace common {
namespace {

constexpr DWORD kReadSize = 64 * 1024;
constexpr size_t kLargestWrite = 1 << 30;

// Nothing when every stage worked.
std::optional<ReplaceStage> write_and_move(const std::wstring& temporary, const std::wstring& path,
                                           std::string_view bytes) {
    Handle file(
        CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return ReplaceStage::creation;
    if (!write_all(file.get(), bytes) || !FlushFileBuffers(file.get())) return ReplaceStage::writing;
    file.reset();
    if (!MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return ReplaceStage::moving;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> read_all(HANDLE file, size_t limit) {
    std::string bytes;
    while (bytes.size() <= limit) {
        const size_t used = bytes.size();
        bytes.resize(used + kReadSize);
        DWORD count = 0;
        if (!ReadFile(file, &bytes[used], kReadSize, &count, nullptr) && GetLastError() != ERROR_BROKEN_PIPE) {
            return std::nullopt;
        }
        bytes.resize(used + count);
        if (count == 0) return bytes;
    }
    SetLastError(ERROR_FILE_TOO_LARGE);
    return std::nullopt;
}

std::optional<std::string> read_file(const std::wstring& path, size_t limit) {
    const Handle file(CreateFileW(path.c_str(), GENERIC_READ, kShareEverything, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return std::nullopt;
    return read_all(file.get(), limit);
}

std::optional<uint64_t> file_size(HANDLE file) {
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file, &size)) return std::nullopt;
    return static_cast<uint64_t>(size.QuadPart);
}

bool seek(HANDLE file, uint64_t offset) {
    return SetFilePointerEx(file, {.QuadPart = static_cast<LONGLONG>(offset)}, nullptr, FILE_BEGIN);
}

std::optional<std::string> read_at(HANDLE file, uint64_t offset, size_t count) {
    if (!seek(file, offset)) return std::nullopt;
    std::string bytes(count, '\0');
    for (size_t filled = 0; filled < count;) {
        const auto wanted = static_cast<DWORD>(std::min<size_t>(count - filled, MAXLONG));
        DWORD read = 0;
        if (!ReadFile(file, bytes.data() + filled, wanted, &read, nullptr)) return std::nullopt;
        if (read == 0) {
            SetLastError(ERROR_HANDLE_EOF);
            return std::nullopt;
        }
        filled += read;
    }
    return bytes;
}

bool write_all(HANDLE file, std::string_view bytes) {
    while (!bytes.empty()) {
        DWORD count = 0;
        const auto size = static_cast<DWORD>(std::min(bytes.size(), kLargestWrite));
        if (!WriteFile(file, bytes.data(), size, &count, nullptr) || count == 0) return false;
        bytes.remove_prefix(count);
    }
    return true;
}

bool replace_file(const std::wstring& path, std::string_view bytes, ReplaceStage* failed_stage) {
    if (path.empty()) {
        if (failed_stage) *failed_stage = ReplaceStage::creation;
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    const std::wstring temporary = path + L".tmp";
    const auto failure = write_and_move(temporary, path, bytes);
    if (!failure) return true;
    if (failed_stage) *failed_stage = *failure;
    const DWORD error = GetLastError();
    DeleteFileW(temporary.c_str());
    SetLastError(error);
    return false;
}

}  // namespace common
