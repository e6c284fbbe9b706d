// Reads and writes one settings file. What could not be read is never overwritten, except for plain text that is
// not JSON.
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

#include "gui/runtime/bytes.h"

enum class FileForm { Plain, Encrypted };

// Nothing when the file is missing or, with a line in the log, unusable. A damaged encrypted file is moved aside.
std::optional<nlohmann::json> read_store_file(const std::wstring& path, FileForm form);

// Replaces the file atomically. One that the last read could not get at is moved aside first.
bool write_store_file(Bytes json_text, const std::wstring& path, FileForm form);
