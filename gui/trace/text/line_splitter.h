// Cuts the bytes of a growing log into lines, however the reads fall.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace trace {

class line_splitter {
public:
    // Gets a line that is not empty, without its line end, and how many of the bytes just fed reach to that end.
    using line_handler = std::function<void(std::string_view line, size_t end)>;

    // A line is dropped whole when more than `longest_partial` bytes of it have to wait for their line feed.
    explicit line_splitter(size_t longest_partial = SIZE_MAX) : longest_partial_(longest_partial) {}

    void feed(std::string_view bytes, const line_handler& handle);

    // Forgets the unfinished line. Reading that goes on `mid_line` passes over the rest of that line.
    void restart(bool mid_line = false);

private:
    size_t longest_partial_;
    std::string partial_;
    bool skipping_ = false;
};

}  // namespace trace
