#include "proxy/base/buffer.h"

#include <algorithm>
#include <cstring>

namespace drovel {

char* Buffer::prepare(size_t count) {
    if (capacity_ - end_ < count) {
        const std::string_view held = view();
        if (capacity_ - held.size() >= count) {
            std::memmove(storage_.get(), held.data(), held.size());
        } else {
            capacity_ = 2 * held.size() + count;
            auto larger = std::make_unique_for_overwrite<char[]>(capacity_);
            held.copy(larger.get(), held.size());
            storage_ = std::move(larger);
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
    storage_.reset();
    capacity_ = begin_ = end_ = 0;
}

std::string Buffer::take(size_t count) {
    std::string bytes(view().substr(0, count));
    consume(count);
    return bytes;
}

}  // namespace drovel
