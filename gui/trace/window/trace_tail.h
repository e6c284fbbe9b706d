// Follows the end of the growing trace file, and hands out its complete lines.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class TraceTail {
public:
    static constexpr uint64_t kLongestBacklog = 256 * 1024;
    static constexpr uint64_t kLongestRead = 1024 * 1024;

    using Reader = std::function<std::optional<std::string>(uint64_t offset, size_t count)>;

    struct Update {
        bool starts_over = false;    // the lines handed out so far are of a file that is gone
        bool skipped_start = false;  // of a long file
        std::vector<std::string> lines;
    };

    // `size` is the file's present size. A failed read consumes nothing.
    Update advance(uint64_t size, const Reader& read);

private:
    uint64_t offset_ = 0;
    std::string carry_;
    bool in_cut_line_ = false;
};
