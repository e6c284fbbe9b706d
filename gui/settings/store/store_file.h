// Reads and writes one settings file. What could not be read is never overwritten, except for plain text that is
// not JSON.
#pragma once

#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "gui/runtime/bytes.h"

enum class FileForm { Plain, Encrypted };

// Nothing when the file is missing or, with a line in the log, unusable. A damaged encrypted file is moved aside.
std::optional<nlohmann::json> read_store_file(const std::wstring& path, FileForm form);

// The same for a reader that takes the text apart: `read` is given the text and tells whether it was JSON. False
// when it was not read, or was not JSON, which makes it damaged as above.
bool read_store_file_text(const std::wstring& path, FileForm form,
                          const std::function<bool(std::string_view text)>& read);

// Replaces the file atomically. One that the last read could not get at is moved aside first.
bool write_store_file(Bytes json_text, const std::wstring& path, FileForm form);
