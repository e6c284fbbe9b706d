#include "gui/runtime/file_io.h"

#include "common/text.h"
#include "gui/runtime/shared_file.h"
#include "gui/runtime/text.h"

namespace {

constexpr uint64_t kLargestFile = MAXDWORD;

bool fits(uint64_t size) {
    if (size > kLargestFile) SetLastError(ERROR_FILE_TOO_LARGE);
    return size <= kLargestFile;
}

bool write_file_data(std::span<const uint8_t> bytes, const std::wstring& path, DWORD access, DWORD disposition) {
    if (!fits(bytes.size())) return false;
    const common::Handle file = open_file_shared(path, access, disposition);
    return file && common::write_all(file.get(), common::as_text(bytes));
}

}  // namespace

std::optional<Bytes> read_file_bytes(const std::wstring& path) {
    const common::Handle file = open_file_shared(path, GENERIC_READ, OPEN_EXISTING);
    LARGE_INTEGER size{};
    if (!file || !GetFileSizeEx(file.get(), &size) || !fits(size.QuadPart)) return std::nullopt;

    Bytes bytes(size.QuadPart);
    DWORD count = 0;
    if (!ReadFile(file.get(), bytes.data(), size.LowPart, &count, nullptr)) return std::nullopt;
    bytes.resize(count);
    return bytes;
}

bool write_bytes_to_file(std::span<const uint8_t> bytes, const std::wstring& path) {
    return write_file_data(bytes, path, GENERIC_WRITE, CREATE_ALWAYS);
}

bool write_text_to_file(std::wstring_view text, const std::wstring& path) {
    return write_bytes_to_file(wstring_to_utf8_bytes(text), path);
}

bool append_bytes_to_file(std::span<const uint8_t> bytes, const std::wstring& path) {
    return write_file_data(bytes, path, FILE_APPEND_DATA, OPEN_ALWAYS);
}

bool append_text_to_file(std::wstring_view text, const std::wstring& path) {
    return append_bytes_to_file(wstring_to_utf8_bytes(text), path);
}
