// Whole reads and writes on Windows files and pipes. On failure GetLastError tells why.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/win32.h"

namespace common {

inline constexpr DWORD kShareEverything = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Reads from the current position to the end; more than `limit` bytes fail with ERROR_FILE_TOO_LARGE.
std::optional<std::string> read_all(HANDLE file, size_t limit = SIZE_MAX);
std::optional<std::string> read_file(const std::wstring& path, size_t limit = SIZE_MAX);

std::optional<uint64_t> file_size(HANDLE file);
bool seek(HANDLE file, uint64_t offset);

// Exactly `count` bytes from `offset` on; a file that ends before that fails.
std::optional<std::string> read_at(HANDLE file, uint64_t offset, size_t count);

bool write_all(HANDLE file, std::string_view bytes);

enum class ReplaceStage { creation, writing, moving };

// Writes and flushes `path` + ".tmp", then moves it into place: a crash leaves the old or the new contents.
bool replace_file(const std::wstring& path, std::string_view bytes, ReplaceStage* failed_stage = nullptr);

}  // namespace common
