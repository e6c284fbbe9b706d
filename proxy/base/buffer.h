// A queue of bytes in one piece. An empty buffer holds no memory, which keeps idle sessions small; the block it let go
// may serve the next buffer that needs about as much.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace drovel {

class Buffer {
public:
    Buffer() = default;
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;

    // Valid until the buffer is changed.
    std::string_view view() const { return {storage_.get() + begin_, size()}; }
    size_t size() const { return end_ - begin_; }
    bool empty() const { return begin_ == end_; }

    // Room for `count` more bytes; `commit` then says how many were put there.
    char* prepare(size_t count);
    void commit(size_t count);

    void append(std::string_view bytes);
    void consume(size_t count);
    void clear();

    std::string take(size_t count);

private:
    std::unique_ptr<char[]> storage_;
    size_t capacity_ = 0;
    size_t begin_ = 0;
    size_t end_ = 0;
};

}  // namespace drovel
