// An emptied buffer's block goes to the next buffer that needs about as much, and only a few wait.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "proxy/base/buffer.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace drovel {
namespace {

constexpr size_t kRead = 16419;

// Buffers that hold every block kept so far, whatever the tests before left, for as long as they live.
std::vector<Buffer> holding_the_kept_blocks() {
    std::vector<Buffer> holders(5 * 4);
    for (size_t index = 0; index < holders.size(); ++index) holders[index].prepare(size_t{2048} << (index / 4));
    return holders;
}

// Where the buffer's bytes are; an address only, never read.
const void* filled(Buffer& buffer, size_t size, char byte = 'x') {
    buffer.append(std::string(size, byte));
    return buffer.view().data();
}

TEST(Buffer, AnEmptiedBuffersBlockServesTheNextThatNeedsAboutAsMuch) {
    struct Row {
        const char* situation;
        size_t first;
        size_t next;
        bool same_block;
    };
    const std::vector<Row> rows = {
        {"a relay's read after another", kRead, kRead, true},
        {"a shorter read", kRead, kRead / 2 + 1, true},
        {"less than half", kRead, kRead / 2 - 1, false},
        {"more than the block holds", kRead, kRead + 1, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.situation);
        const auto holders = holding_the_kept_blocks();
        Buffer first;
        const void* block = filled(first, row.first);
        first.clear();
        Buffer next;
        EXPECT_EQ(filled(next, row.next, 'y') == block, row.same_block);
        EXPECT_EQ(next.view(), std::string(row.next, 'y'));
    }
}

TEST(Buffer, AGrownBuffersOldBlockIsKeptAndOnlyTheFourLastWait) {
    const auto holders = holding_the_kept_blocks();
    Buffer growing;
    const void* old_block = filled(growing, kRead);
    growing.append(std::string(kRead, 'z'));  // moves to a larger block
    EXPECT_NE(static_cast<const void*>(growing.view().data()), old_block);
    EXPECT_EQ(growing.view(), std::string(kRead, 'x') + std::string(kRead, 'z'));
    Buffer taker;
    EXPECT_EQ(filled(taker, kRead), old_block);
    taker.clear();
    growing.clear();

    std::vector<Buffer> emptied(6);
    std::vector<const void*> blocks;
    for (Buffer& buffer : emptied) blocks.push_back(filled(buffer, kRead));
    for (Buffer& buffer : emptied) buffer.clear();
    std::vector<Buffer> refilled(4);
    std::vector<const void*> reused;
    for (Buffer& buffer : refilled) reused.push_back(filled(buffer, kRead));
    EXPECT_EQ(reused, std::vector<const void*>(blocks.rbegin(), blocks.rbegin() + 4));  // the warmest first
}

#if defined(__SANITIZE_ADDRESS__)
TEST(Buffer, AKeptBlockIsOutOfBoundsUntilABufferTakesIt) {
    const auto holders = holding_the_kept_blocks();
    Buffer first;
    const void* block = filled(first, kRead);
    first.clear();
    EXPECT_TRUE(__asan_address_is_poisoned(block));
    EXPECT_TRUE(__asan_address_is_poisoned(static_cast<const char*>(block) + kRead - 1));
    Buffer next;
    ASSERT_EQ(filled(next, kRead), block);
    EXPECT_FALSE(__asan_address_is_poisoned(static_cast<const char*>(block) + kRead - 1));
}
#endif

}  // namespace
}  // namespace drovel
