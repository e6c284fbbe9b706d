// Reads one entry out of a ZIP archive that anyone may have made.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace trace {

struct zip_input {
    uint64_t size = 0;

    // Exactly `count` bytes, or nothing. It is never asked for any beyond `size`.
    std::function<std::optional<std::string>(uint64_t offset, size_t count)> read_at;
};

// Takes the first entry that has the name, in whatever folder. Nothing larger than `limit` is read or unpacked.
// On failure `text` is empty and `error` a sentence for the user.
bool zip_read_entry(const zip_input& archive, const std::string& name, std::string& text, std::wstring& error,
                    uint64_t limit);

}  // namespace trace
