// Writes and reads the ZIP archive of an exported trace. On failure `error` is a sentence for the user.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace trace {

struct zip_archive_source {
    std::wstring path;
    std::string entry_name;
};

// Creates or replaces the archive. A failure leaves none.
bool zip_archive_write(const std::wstring& archive_path, const std::vector<zip_archive_source>& sources,
                       std::wstring& error);

// See zip_read_entry.
bool zip_archive_read_entry(const std::wstring& archive_path, const std::string& entry_name, std::string& text,
                            std::wstring& error, uint64_t limit);

}  // namespace trace
