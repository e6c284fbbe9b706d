// Reads an engine's log while the engine goes on writing, renaming or deleting it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "common/handle.h"
#include "gui/trace/text/line_splitter.h"

namespace trace {

// Tells a file from another one that took its name.
struct file_identity {
    uint32_t volume_serial = 0;
    uint32_t index_high = 0;
    uint32_t index_low = 0;

    bool operator==(const file_identity&) const = default;
};

// Of the file that has this name now.
std::optional<file_identity> identity_of(const std::wstring& path);

class log_file {
public:
    // Gets each line that is not empty, and the offset in the file at which it ends.
    using line_handler = std::function<void(std::string_view line, uint64_t end)>;

    explicit log_file(size_t longest_partial_line = SIZE_MAX) : lines_(longest_partial_line) {}

    bool open(const std::wstring& path);
    void close() { handle_.reset(); }
    bool is_open() const { return static_cast<bool>(handle_); }

    std::optional<file_identity> identity() const;
    std::optional<uint64_t> size() const;
    uint64_t offset() const { return offset_; }

    // Reading goes on at the file's start, or else behind the first line feed from `offset` on.
    void jump_to(uint64_t offset);

    // Reads up to the offset `end`, or until a read fails.
    void read_lines(uint64_t end, const line_handler& handle);

private:
    common::Handle handle_;
    uint64_t offset_ = 0;
    line_splitter lines_;
};

}  // namespace trace
