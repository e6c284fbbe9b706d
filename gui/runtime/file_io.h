// Whole-file reads and writes that never lock others out. Windows only; on failure GetLastError tells why.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "gui/runtime/bytes.h"

std::optional<Bytes> read_file_bytes(const std::wstring& path);

// These create or truncate the file. Text is written as UTF-8 without a byte-order mark.
bool write_bytes_to_file(std::span<const uint8_t> bytes, const std::wstring& path);
bool write_text_to_file(std::wstring_view text, const std::wstring& path);

// These create the file when it is missing.
bool append_bytes_to_file(std::span<const uint8_t> bytes, const std::wstring& path);
bool append_text_to_file(std::wstring_view text, const std::wstring& path);
