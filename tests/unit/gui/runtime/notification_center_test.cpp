#include <future>

#include "tests/unit/support/runtime_fixture.h"

using namespace std::chrono_literals;

namespace {

class Notifications : public testing::Test {
protected:
    // Observers are characters, and each call adds its observer to `calls_`.
    void observe(
        char& observer, const char* name, const std::function<void()>& action = [] {}) {
        const auto callback = [this, action](Notification notification) {
            calls_ += *static_cast<char*>(notification.observer);
            action();
        };
        center_.add_observer(&observer, callback, name);
    }

    NotificationCenter center_;
    std::string calls_;
    char a_ = 'a';
    char b_ = 'b';
    char c_ = 'c';
};

TEST_F(Notifications, ReachEachObserverOfTheNameOnceInOrder) {
    observe(b_, kPingUpdated);
    observe(c_, kClockWrong);
    observe(a_, kPingUpdated);
    observe(b_, kPingUpdated);
    center_.post_notification(nullptr, std::string("PingUpdated").c_str());
    EXPECT_EQ(calls_, "ba");
}

TEST_F(Notifications, ANestedPostEndsFirstAndNewObserversWaitForTheNextPost) {
    observe(a_, kPingUpdated, [&] {
        observe(c_, kPingUpdated);
        center_.post_notification(nullptr, kClockWrong);
    });
    observe(b_, kPingUpdated);
    observe(c_, kClockWrong);
    center_.post_notification(nullptr, kPingUpdated);
    EXPECT_EQ(calls_, "acb");
}

TEST_F(Notifications, AnObserverRemovedByACallbackIsNotCalledAgainEvenByAnOuterPost) {
    observe(a_, kPingUpdated, [&] { center_.post_notification(nullptr, kClockWrong); });
    observe(b_, kPingUpdated);
    observe(c_, kClockWrong, [&] {
        center_.remove_observer(&b_, kPingUpdated);
        center_.remove_observer(&c_, kClockWrong);
    });
    center_.post_notification(nullptr, kPingUpdated);
    center_.post_notification(nullptr, kPingUpdated);
    EXPECT_EQ(calls_, "aca");
}

TEST_F(Notifications, RemovalWaitsForADeliveryOnAnotherThread) {
    std::promise<void> entered;
    std::promise<void> released;
    observe(a_, kPingUpdated, [&] {
        entered.set_value();
        released.get_future().wait();
    });
    auto posting = std::async(std::launch::async, [&] { center_.post_notification(nullptr, kPingUpdated); });
    entered.get_future().wait();

    center_.remove_observer(&a_, kClockWrong);  // never registered: does not wait
    auto removing = std::async(std::launch::async, [&] { center_.remove_observer(&a_, kPingUpdated); });
    EXPECT_EQ(removing.wait_for(50ms), std::future_status::timeout);
    released.set_value();
}

TEST_F(Notifications, AnObservationLastsAsLongAsItLives) {
    std::vector<void*> objects;
    {
        const Observation observation(kPingUpdated, [&](Notification posted) { objects.push_back(posted.object); });
        post_notification(&a_, kPingUpdated);
    }
    post_notification(&b_, kPingUpdated);
    EXPECT_EQ(objects, std::vector<void*>{&a_});
}

}  // namespace
