// A reading that takes long holds up its asker only for the patience, and later askers get it once it is there.
#include "gui/trace/session/timely_reading.h"

#include <gtest/gtest.h>

#include <atomic>
#include <semaphore>

namespace trace::test {
namespace {

using namespace std::chrono_literals;

// Each reading counts up, and waits while the test holds the gate.
class GatedReader {
public:
    int read() {
        gate_.acquire();
        gate_.release();
        return ++readings_;
    }
    void hold() { gate_.acquire(); }
    void release() { gate_.release(); }
    int readings() const { return readings_; }

private:
    std::binary_semaphore gate_{1};
    std::atomic<int> readings_ = 0;
};

TEST(TimelyReading, AnswersAFastReadingFreshEveryTime) {
    GatedReader reader;
    timely_reading<int> reading([&] { return reader.read(); }, 5s, 5s);
    EXPECT_EQ(reading.get(), 1);
    EXPECT_EQ(reading.get(), 2) << "each question gets a reading of its own";
}

TEST(TimelyReading, GoesOnWithTheNewestReadingWhileOneIsStuck) {
    GatedReader reader;
    timely_reading<int> reading([&] { return reader.read(); }, 20ms, 5s);
    EXPECT_EQ(reading.get(), 1);

    reader.hold();
    const auto asked = std::chrono::steady_clock::now();
    EXPECT_EQ(reading.get(), 1) << "the stuck reading is not waited for";
    EXPECT_EQ(reading.get(), 1);
    EXPECT_LT(std::chrono::steady_clock::now() - asked, 2s);

    reader.release();
    for (auto waited = 0ms; reader.readings() < 3 && waited < 5s; waited += 10ms) std::this_thread::sleep_for(10ms);
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(reader.readings(), 3) << "the stuck reading, then one for both questions asked meanwhile";
    EXPECT_GE(reading.get(), 3);
}

TEST(TimelyReading, WaitsLongerForTheFirstReading) {
    GatedReader reader;
    reader.hold();
    timely_reading<int> reading([&] { return reader.read(); }, 1ms, 5s);
    std::jthread releaser([&] {
        std::this_thread::sleep_for(50ms);
        reader.release();
    });
    EXPECT_EQ(reading.get(), 1);
}

TEST(TimelyReading, HandsAFailedReadingToItsAsker) {
    std::atomic<int> calls = 0;
    timely_reading<int> reading(
        [&] {
            if (++calls == 2) throw std::runtime_error("table unreadable");
            return calls.load();
        },
        5s, 5s);
    EXPECT_EQ(reading.get(), 1);
    EXPECT_THROW(reading.get(), std::runtime_error);
    EXPECT_EQ(reading.get(), 3) << "the reader goes on after a failure";
}

}  // namespace
}  // namespace trace::test
