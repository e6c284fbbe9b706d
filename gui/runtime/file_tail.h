// Follows a growing log file: hands the appended bytes to a consumer and matches their lines against triggers.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "gui/runtime/bytes.h"

// Gets the bytes not consumed yet and may shorten the vector; what it cuts off comes again with the next read.
using FileConsumer = std::function<void(Bytes& bytes)>;

// For consumers: cuts the bytes after their last line feed.
void keep_complete_lines(Bytes& bytes);

struct FileTrigger {
    // Gets each consumed line that holds the text. False ends all matching for the bytes of this read.
    using Callback = std::function<bool(const std::string& text, const std::string& line)>;

    std::string text;
    Callback callback;
};

class FileTail {
public:
    FileTail(std::wstring path, FileConsumer consumer, std::vector<FileTrigger> triggers);

    const std::wstring& path() const { return path_; }
    bool has_data() const { return has_data_; }

    void add_trigger(FileTrigger trigger);
    void rewind() { position_ = 0; }

    // True when the read position advanced. A file that shrank is read from its start.
    bool read_appended();

    // Makes no further calls, even for the rest of a read under way.
    void stop() { stopped_ = true; }
    bool is_stopped() const { return stopped_; }

private:
    Bytes read_from_position();
    void match_triggers(const Bytes& bytes) const;

    const std::wstring path_;
    const FileConsumer consumer_;
    std::vector<FileTrigger> triggers_;
    uint64_t position_ = 0;
    std::atomic<bool> has_data_ = false;
    bool stopped_ = false;
};
