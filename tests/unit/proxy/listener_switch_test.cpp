// A port's listeners in a real loop, with clients already waiting: how many a turn takes, and which pauses keep it
// shut.
#include "proxy/inbound/listener_switch.h"

#include <event2/event.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "common/owner.h"
#include "proxy/net/address.h"
#include "proxy/net/socket.h"
#include "proxy/platform/platform.h"

namespace drovel {
namespace {

constexpr int kWaiting = 20;

// Clients that connected before the loop turns; the listener takes them only as its switch lets it.
class Port {
public:
    explicit Port(ListenerSwitch& listeners) : listeners_(listeners) {
        SocketAddress address{loopback_address(false), 0};
        Socket socket = open_listening_socket(address);
        address.port = local_address(socket.get()).value().port;
        listener_.reset(evconnlistener_new(event_loop(), taken, this, LEV_OPT_CLOSE_ON_FREE, 0, socket.release()));
        listeners_.add(listener_.get());
        for (int number = 0; number < kWaiting; ++number) {
            clients_.push_back(open_socket(false, SOCK_STREAM));
            start_connecting(clients_.back(), address);
        }
    }

    // Runs turns of the loop, without waiting in one, until `count` have been taken or a while has passed; returns
    // what each turn took.
    std::vector<int> turns_until(int count) {
        std::vector<int> taken_by_turn;
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (taken_ < count && std::chrono::steady_clock::now() < give_up) {
            const int before = taken_;
            event_base_loop(event_loop(), EVLOOP_ONCE | EVLOOP_NONBLOCK);
            taken_by_turn.push_back(taken_ - before);
            if (taken_ == before) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return taken_by_turn;
    }

    // A number of turns in which a listener that could take its waiting clients would have taken some.
    int turns_taken(int turns) {
        const int before = taken_;
        for (int turn = 0; turn < turns; ++turn) event_base_loop(event_loop(), EVLOOP_ONCE | EVLOOP_NONBLOCK);
        return taken_ - before;
    }

    int taken() const { return taken_; }
    void free_listener() { listener_.reset(); }

private:
    static void taken(evconnlistener*, evutil_socket_t client, sockaddr*, int, void* self) {
        Port& port = *static_cast<Port*>(self);
        close_socket(client);
        ++port.taken_;
        port.listeners_.accepted();
    }

    ListenerSwitch& listeners_;
    common::Pointer<evconnlistener, evconnlistener_free> listener_;
    std::vector<Socket> clients_;
    int taken_ = 0;
};

// Sockets need the platform's set-up, once for the program, as drovel's own start does it.
class Platform : public testing::Environment {
public:
    void SetUp() override { ASSERT_TRUE(platform_init()); }
    void TearDown() override { platform_cleanup(); }
};

[[maybe_unused]] testing::Environment* const platform = testing::AddGlobalTestEnvironment(new Platform);

class ListenerSwitchTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(open_event_loop()); }
    void TearDown() override { close_event_loop(); }
};

TEST_F(ListenerSwitchTest, ATurnTakesAFewOfTheWaitingClientsAndLaterTurnsTheRest) {
    auto listeners = std::make_unique<ListenerSwitch>();
    Port port(*listeners);
    const std::vector<int> turns = port.turns_until(kWaiting);
    ASSERT_EQ(port.taken(), kWaiting);
    for (const int taken : turns) EXPECT_LE(taken, ListenerSwitch::kAcceptsPerTurn);
    EXPECT_EQ(std::ranges::max(turns), ListenerSwitch::kAcceptsPerTurn);
}

TEST_F(ListenerSwitchTest, NoEndOfATurnReopensAListenerThatAnotherPauseHolds) {
    for (const ListenerSwitch::Reason reason : {ListenerSwitch::Reason::rate, ListenerSwitch::Reason::rest}) {
        ListenerSwitch listeners;
        Port port(listeners);
        port.turns_until(1);  // the turn that took it is a full one, and its end is due
        listeners.hold(reason);
        const int held_at = port.taken();
        EXPECT_EQ(port.turns_taken(20), 0);
        listeners.release(reason);
        port.turns_until(kWaiting);
        EXPECT_EQ(port.taken(), kWaiting) << "taken before the pause: " << held_at;
    }
}

TEST_F(ListenerSwitchTest, AStoppedListenerTakesNoClientWhateverEnds) {
    ListenerSwitch listeners;
    Port port(listeners);
    port.turns_until(1);
    listeners.hold(ListenerSwitch::Reason::rate);
    listeners.hold(ListenerSwitch::Reason::stopped);
    listeners.release(ListenerSwitch::Reason::rate);
    listeners.release(ListenerSwitch::Reason::rest);
    listeners.release(ListenerSwitch::Reason::stopped);
    EXPECT_EQ(port.turns_taken(20), 0);
}

// The end of the turn is still due when the port goes; a sanitizer sees any use of what is gone.
TEST_F(ListenerSwitchTest, APortFreedBeforeTheEndOfItsTurnLeavesNothingDue) {
    auto listeners = std::make_unique<ListenerSwitch>();
    auto port = std::make_unique<Port>(*listeners);
    port->turns_until(1);
    listeners.reset();
    port->free_listener();
    port.reset();
    EXPECT_EQ(event_base_loop(event_loop(), EVLOOP_ONCE | EVLOOP_NONBLOCK), 1);  // nothing was left waiting
}

}  // namespace
}  // namespace drovel
