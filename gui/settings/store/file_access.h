// Careful use of files: waiting out another program's brief lock, and replacing contents all at once.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "common/win32.h"

constexpr bool is_not_found(DWORD error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// Repeats `attempt` for about a second until it returns true. Virus scanners and backups hold files that long.
bool retry_briefly(const std::function<bool()>& attempt);

// A new file that is deleted again unless it is moved into place. On failure GetLastError tells why.
class TemporaryFile {
public:
    explicit TemporaryFile(const std::wstring& folder);
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile();

    bool exists() const { return !path_.empty(); }

    // Returns once the bytes are on the disk.
    bool write(std::span<const uint8_t> bytes);

    bool move_over(const std::wstring& target) { return move(target, MOVEFILE_REPLACE_EXISTING); }
    bool move_to_new(const std::wstring& target) { return move(target, 0); }

private:
    bool move(const std::wstring& target, DWORD flags);

    std::wstring path_;
};

// Whether a file name is one that a TemporaryFile takes. A crash leaves such files behind, each a copy of settings.
bool is_temporary_file_name(std::wstring_view name);

// After a crash or a power cut the file has its old or its new contents.
bool write_file_atomically(std::span<const uint8_t> bytes, const std::wstring& path);
