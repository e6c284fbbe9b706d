#include "gui/connection/connection_machine.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

#include "common/text.h"
#include "gui/settings/model/connection.h"

namespace {

using ConnectionPtr = ConnectionMachine::ConnectionPtr;

// Feeds a machine events by name, and writes its actions down as words. "A4" is connection A entering state 4.
class Script : private ConnectionMachine::Actions {
public:
    Script() {
        a->set_id("A");
        b->set_id("B");
    }

    std::string run(std::string_view events) {
        for (const std::string_view event : common::words(events)) events_.at(std::string(event))();
        return common::join(std::exchange(actions_, {}), " ");
    }

    const ConnectionPtr a = std::make_shared<Connection>(nullptr);
    const ConnectionPtr b = std::make_shared<Connection>(nullptr);
    ConnectionMachine machine{*this};
    int runs = 0;

private:
    void set_state(const ConnectionPtr& connection, ConnectionState state) override {
        connection->set_state(state, false);
        actions_.push_back(connection->id() + std::to_string(static_cast<int>(state)));
    }
    void start_run(const ConnectionPtr&) override {
        ++runs;
        actions_.emplace_back("start");
    }
    void stop_run(bool keep_kill_switch) override { actions_.emplace_back(keep_kill_switch ? "interrupt" : "stop"); }
    void set_timer(std::chrono::milliseconds delay) override { actions_.push_back(std::to_string(delay.count())); }
    void refresh_network() override { actions_.emplace_back("refresh"); }
    void report(const ConnectionPtr&, ConnectionMachine::Report report) override {
        constexpr const char* kNames[] = {"alert", "blocked-after-failure", "blocked-after-suspension"};
        actions_.emplace_back(kNames[static_cast<int>(report)]);
    }

    void dispatch(const ConnectionPtr& connection) {
        if (!machine.dispatch(connection)) actions_.emplace_back("refused");
    }

    std::vector<std::string> actions_;
    const std::map<std::string, std::function<void()>> events_{
        {"+A", [this] { dispatch(a); }},
        {"+B", [this] { dispatch(b); }},
        {"-A", [this] { machine.collect(a); }},
        {"-B", [this] { machine.collect(b); }},
        {"-all", [this] { machine.collect_all(); }},
        {"again", [this] { machine.redispatch(machine.connection()); }},
        {"server-offline", [this] { machine.run_refused(); }},
        {"connecting", [this] { machine.run_connecting(); }},
        {"up", [this] { machine.run_connected(false); }},
        {"up-guarded", [this] { machine.run_connected(true); }},
        {"lost", [this] { machine.run_lost(); }},
        {"done", [this] { machine.run_finished(false); }},
        {"done-guarded", [this] { machine.run_finished(true); }},
        {"online", [this] { machine.uplink_changed(true, false); }},
        {"half-offline", [this] { machine.uplink_changed(true, true); }},
        {"offline", [this] { machine.uplink_changed(false, true); }},
        {"sleep", [this] { machine.will_sleep(); }},
        {"wake", [this] { machine.woke_up(); }},
        {"timer", [this] { machine.timer_fired(); }},
    };
};

struct Case {
    const char* what;
    const char* before;
    const char* events;
    const char* actions;
};

constexpr Case kCases[] = {
    {"a whole life", "", "+A connecting up -A done", "A2 start A3 A4 60000 A1 stop A0"},
    {"a failed start is final", "+A connecting", "done timer online", "A8"},
    {"a cancelled start", "+A", "-A connecting up done", "A9 stop A10"},
    {"once is enough", "+A up", "+A -A -A +A lost done", "refused A1 stop refused A0"},
    {"a stranger is not collected", "+A up", "-B", ""},
    {"a switch waits", "+A up", "-A +B", "A1 stop"},
    {"a switch goes on", "+A up -A +B", "done", "A0 B2 start"},
    {"a dispatch displaces", "+A up", "+B done", "A1 stop A0 B2 start"},
    {"a switch is called off", "+A up +B", "-B done", "B10 A0"},
    {"everything is called off", "+A up +B", "-all done", "B10 A0"},
    {"a redispatch", "+A up-guarded", "again done", "A1 stop A0 A2 start"},
    {"a redispatch is called off", "+A up again", "-A done", "A0"},
    {"a redispatch undoes no disconnection", "+A up -A", "again done", "A0"},

    {"an offline server", "+A", "server-offline sleep wake timer online timer", "A5 2000 refresh"},
    {"an offline server is collected", "+A server-offline", "-A", "A0"},
    {"an offline server is tried again", "+A server-offline", "+A", "A0 A2 start"},
    {"an offline server after a cancellation", "+A -A", "server-offline", "A10"},

    {"a dead engine", "+A up", "lost done timer up", "A6 interrupt A7 1000 alert A2 start A4 60000"},
    {"it dies again soon", "+A up lost done timer up lost", "done", "A7 2000 alert"},
    {"it dies again after long", "+A up lost done timer up timer lost", "done", "A7 1000 alert"},
    {"a failed restart is retried", "+A up lost done timer", "done timer done", "A7 2000 A2 start A7 4000"},
    {"collected during the back-off", "+A up lost done", "-A timer", "A0"},
    {"collected while suspending", "+A up lost", "-A done timer", "A1 A0"},

    {"a failure behind the kill switch", "+A up-guarded", "lost done-guarded timer",
     "A1 interrupt A8 blocked-after-failure"},
    {"sleep behind the kill switch", "+A up-guarded", "sleep done-guarded wake timer timer",
     "A1 interrupt A8 blocked-after-suspension 2000 refresh"},
    {"a new uplink behind the kill switch", "+A up-guarded", "online done-guarded",
     "A1 interrupt A8 blocked-after-suspension"},
    {"the kill switch strikes first", "+A up-guarded", "offline lost done-guarded",
     "A1 interrupt A8 blocked-after-failure"},
    {"the kill switch has taken one family's route", "+A up-guarded", "half-offline done-guarded",
     "A1 interrupt A8 blocked-after-failure"},
    {"the kill switch died with the helper", "+A up-guarded lost", "done", "A7 1000 alert"},
    {"a start behind the kill switch", "+A", "done-guarded", "A8 blocked-after-failure"},

    {"sleep and wake", "+A up", "sleep done wake wake timer timer", "A6 interrupt A7 2000 refresh 100 A2 start"},
    {"nothing starts asleep", "+A up sleep done", "online timer", ""},
    {"changes while settling keep the time", "+A up sleep done wake", "offline online timer", "refresh 100"},
    {"the adapter comes back late", "+A up sleep done offline wake", "timer online timer", "refresh 2000 A2 start"},
    {"the teardown outlasts the sleep", "+A up sleep wake timer", "done timer", "A7 2000 A2 start"},
    {"sleep while starting", "+A", "sleep up done", "A6 interrupt A7"},
    {"sleep during a switch", "+A up +B sleep", "done wake timer timer", "A0 B7 2000 refresh 100 B2 start"},
    {"a wake that was never announced", "sleep", "+A", "A2 start"},

    {"a new uplink", "+A up", "online done timer", "A6 interrupt A7 2000 A2 start"},
    {"one family's uplink goes", "+A up", "half-offline done timer", "A6 interrupt A7 2000 A2 start"},
    {"an uplink that goes and returns", "+A up", "offline done timer online timer", "A6 interrupt A7 2000 A2 start"},
    {"an uplink that goes while it settles", "+A up online done", "offline timer", ""},
};

TEST(ConnectionMachine, OrdersOfEvents) {
    for (const Case& each : kCases) {
        Script script;
        script.run(each.before);
        EXPECT_EQ(script.run(each.events), each.actions) << each.what;
    }
}

TEST(ConnectionMachine, BacksOffUpToAMinuteAndGivesUpAtLast) {
    Script script;
    script.run("+A up lost done");
    for (const std::string delay : {"2000", "4000", "8000", "16000", "32000", "60000", "60000"}) {
        EXPECT_EQ(script.run("timer done"), "A2 start A7 " + delay);
    }
    EXPECT_EQ(script.run("timer done"), "A2 start A8");
}

TEST(ConnectionMachine, NeverHasTwoRunsAndAlwaysComesToRest) {
    constexpr const char* kAnyTime[] = {"+A",           "+B",      "-A",    "-B",   "again", "online",
                                        "half-offline", "offline", "sleep", "wake", "timer"};
    constexpr const char* kDuringRun[] = {"connecting", "up", "up-guarded", "lost"};
    constexpr const char* kEnds[] = {"done", "done", "done-guarded"};
    std::minstd_rand random(1);
    const auto one_of = [&](const auto& events) { return events[random() % std::size(events)]; };

    for (int round = 0; round < 500; ++round) {
        Script script;
        for (int step = 0; step < 40; ++step) {
            script.run(one_of(kAnyTime));
            if (script.runs != 0 && random() % 2 == 0) script.run(one_of(kDuringRun));
            if (script.runs != 0 && random() % 3 == 0) {
                --script.runs;
                script.run(one_of(kEnds));
            }
            ASSERT_LE(script.runs, 1);
            ASSERT_TRUE(script.a->is_idle() || script.b->is_idle());
        }
        script.run(script.runs != 0 ? "-all done" : "-all");
        ASSERT_TRUE(script.a->is_idle() && script.b->is_idle());
        ASSERT_FALSE(script.machine.connection() || script.machine.pending());
    }
}

}  // namespace
