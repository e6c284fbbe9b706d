#include "helper/service/pipe/output_queue.h"

#include <gtest/gtest.h>

using helper::OutputQueue;
using ipc::FrameKind;
using namespace std::chrono_literals;

TEST(OutputQueue, DropsEventsButNoRepliesBeyondItsBacklog) {
    OutputQueue queue;
    queue.push(FrameKind::reply, ipc::Bytes(OutputQueue::kBacklogLimit));
    EXPECT_EQ(queue.push(FrameKind::event, {1}), OutputQueue::Outcome::queued);
    EXPECT_EQ(queue.push(FrameKind::event, {2}), OutputQueue::Outcome::first_drop);
    EXPECT_EQ(queue.push(FrameKind::event, {3}), OutputQueue::Outcome::dropped);
    EXPECT_EQ(queue.push(FrameKind::reply, {4}), OutputQueue::Outcome::queued);
    EXPECT_EQ(queue.dropped_events(), 2u);

    queue.take();
    EXPECT_EQ(queue.take(), ipc::Bytes{1});
    EXPECT_EQ(queue.take(), ipc::Bytes{4});
    EXPECT_FALSE(queue.wait_drained(0ms)) << "the last frame is still being written";

    queue.close();
    EXPECT_EQ(queue.push(FrameKind::reply, {5}), OutputQueue::Outcome::closed);
    EXPECT_EQ(queue.take(), std::nullopt);
    EXPECT_TRUE(queue.wait_drained(0ms));
}

TEST(OutputQueue, WaitsForRoomNoLongerThanItIsGiven) {
    OutputQueue queue;
    queue.push(FrameKind::reply, ipc::Bytes(OutputQueue::kBacklogLimit + 1));
    EXPECT_FALSE(queue.wait_for_room(10ms)) << "nobody writes the backlog";
    queue.take();
    EXPECT_TRUE(queue.wait_for_room(0ms));
}
