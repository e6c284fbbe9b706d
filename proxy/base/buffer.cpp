#include "proxy/base/buffer.h"

#include <algorithm>
#include <array>
#include <cstring>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace drovel {
namespace {

// A kept block is out of bounds to the sanitizers, as a freed one would be.
void hide(char* bytes, size_t size) {
#if defined(__SANITIZE_ADDRESS__)
    ASAN_POISON_MEMORY_REGION(bytes, size);
#endif
    (void)bytes, (void)size;
}

void show(char* bytes, size_t size) {
#if defined(__SANITIZE_ADDRESS__)
    ASAN_UNPOISON_MEMORY_REGION(bytes, size);
#endif
    (void)bytes, (void)size;
}

// The last few blocks that emptied buffers let go, for the next buffers that need about as much. A relay empties its
// buffers at every read, and the kernel's copy of what it sends took about a third less time from the few blocks
// handed round so than from a new block each read, on a download through Shadowsocks. So few are kept that idle
// sessions stay small.
class KeptBlocks {
public:
    // A kept block of at least `size` bytes and at most twice that, or nothing.
    std::unique_ptr<char[]> take(size_t size, size_t& capacity) {
        for (size_t index = count_; index-- != 0;) {
            if (blocks_[index].capacity < size || blocks_[index].capacity > 2 * size) continue;
            const Block block = blocks_[index];
            std::move(blocks_.begin() + index + 1, blocks_.begin() + count_, blocks_.begin() + index);
            --count_;
            show(block.bytes, block.capacity);
            capacity = block.capacity;
            return std::unique_ptr<char[]>(block.bytes);
        }
        return nullptr;
    }

    void keep(std::unique_ptr<char[]> bytes, size_t capacity) {
        if (capacity < kSmallest || capacity > kLargest) return;
        if (count_ == blocks_.size()) {
            show(blocks_.front().bytes, blocks_.front().capacity);
            delete[] blocks_.front().bytes;  // the coldest
            std::move(blocks_.begin() + 1, blocks_.end(), blocks_.begin());
            --count_;
        }
        hide(bytes.get(), capacity);
        blocks_[count_++] = {bytes.release(), capacity};
    }

private:
    // A relay's read is 16 KiB; smaller buffers are cheap to make anew.
    static constexpr size_t kSmallest = 4 * 1024;
    static constexpr size_t kLargest = 64 * 1024;

    struct Block {
        char* bytes;
        size_t capacity;
    };
    std::array<Block, 4> blocks_{};
    size_t count_ = 0;
};

// Each thread keeps its own; what a thread kept when it ends is not freed.
thread_local KeptBlocks kept_blocks;

}  // namespace

char* Buffer::prepare(size_t count) {
    if (capacity_ - end_ < count) {
        const std::string_view held = view();
        if (capacity_ - held.size() >= count) {
            std::memmove(storage_.get(), held.data(), held.size());
        } else {
            const size_t wanted = 2 * held.size() + count;
            size_t capacity = wanted;
            auto larger = kept_blocks.take(wanted, capacity);
            if (!larger) larger = std::make_unique_for_overwrite<char[]>(capacity);
            held.copy(larger.get(), held.size());
            if (storage_) kept_blocks.keep(std::move(storage_), capacity_);
            storage_ = std::move(larger);
            capacity_ = capacity;
        }
        begin_ = 0;
        end_ = held.size();
    }
    return storage_.get() + end_;
}

void Buffer::commit(size_t count) {
    end_ += count;
    if (empty()) clear();
}

void Buffer::append(std::string_view bytes) {
    bytes.copy(prepare(bytes.size()), bytes.size());
    commit(bytes.size());
}

void Buffer::consume(size_t count) {
    begin_ += std::min(count, size());
    if (empty()) clear();
}

void Buffer::clear() {
    if (storage_) kept_blocks.keep(std::move(storage_), capacity_);
    capacity_ = begin_ = end_ = 0;
}

std::string Buffer::take(size_t count) {
    std::string bytes(view().substr(0, count));
    consume(count);
    return bytes;
}

}  // namespace drovel
