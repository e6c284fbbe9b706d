#include <future>

#include "tests/unit/gui/settings/model_fixture.h"

using namespace std::chrono_literals;
using enum ConnectionType;
using test::add_connection;

namespace {

class MergeTest : public test::ModelTest, public ConnectionCollector {
protected:
    MergeTest() { set_connection_collector(this); }
    ~MergeTest() override { set_connection_collector(nullptr); }

    bool is_dispatched(const std::shared_ptr<Connection>& connection) const override {
        return connection == dispatched;
    }
    void collect(const std::shared_ptr<Connection>&, bool) override { ++collected; }

    std::shared_ptr<Server> fresh = new_server();
    std::shared_ptr<Connection> dispatched;
    std::atomic<int> collected = 0;
    test::NotificationCounter updates{kConnectionUpdated};
};

TEST_F(MergeTest, KeepsTheKnownObjectsInTheFreshOrder) {
    server->set_last_connection_id("kept");
    server->set_ping(20);
    add_connection(server, OpenVPN, {}, "withdrawn")->set_state(ConnectionState::Suspended, false);
    const auto kept = add_connection(server, OpenVPN, {}, "kept");
    kept->set_state(ConnectionState::Connected, false);

    fresh->set_name(L"New name");
    const auto added = add_connection(fresh, DNS, {}, "added");
    add_connection(fresh, Sirrow, {}, "kept")->set_auth_password("new");
    server->update_from(*fresh, 1h);  // nothing will ever make the withdrawn one idle

    EXPECT_EQ(server->connections(), (ConnectionList{added, kept}));
    EXPECT_EQ(added->server(), server);
    EXPECT_EQ(kept->type(), Sirrow);
    EXPECT_EQ(kept->auth_password(), "new");
    EXPECT_EQ(kept->state(), ConnectionState::Connected);
    EXPECT_EQ(server->name(), L"New name");
    EXPECT_EQ(server->last_connection_id(), "kept");
    EXPECT_EQ(server->ping(), 20);
    EXPECT_TRUE(fresh->connections().empty());
    EXPECT_EQ(collected, 0);
}

TEST_F(MergeTest, WaitsForAWithdrawnConnectionToStopWithoutLockingTheServer) {
    dispatched = add_connection(server, OpenVPN);
    dispatched->set_state(ConnectionState::Connected, false);
    auto merge = std::async(std::launch::async, [&] { server->update_from(*fresh, 1h); });

    EXPECT_TRUE(test::eventually([&] { return collected == 1; }));
    EXPECT_TRUE(server->connections().empty());
    EXPECT_EQ(merge.wait_for(150ms), std::future_status::timeout);
    dispatched->set_state(ConnectionState::NotConnected, false);
    merge.get();
}

TEST_F(MergeTest, GivesUpOnAConnectionThatNeverStops) {
    dispatched = add_connection(server, OpenVPN);
    dispatched->set_state(ConnectionState::Disconnecting, false);
    server->update_from(*fresh, 50ms);
    EXPECT_EQ(collected, 1);
}

TEST_F(MergeTest, TheSamePropertiesInAnotherOrderAreNoChange) {
    const auto held = add_connection(server, OpenVPN, {"!a=1", "b=2", "blob:x"});
    const PropertyList before = held->properties();
    held->update_from(*add_connection(fresh, OpenVPN, {"blob:x", "b=2", "a=1"}));
    held->update_from(*add_connection(fresh, Xray, {"c=3"}, "another id"));
    EXPECT_EQ(held->properties(), before);
    EXPECT_EQ(held->type(), OpenVPN);
    EXPECT_EQ(updates.count(), 0);
}

TEST_F(MergeTest, ChangedPropertiesReplaceAllButTheManualOnes) {
    const struct {
        test::Lines held, received, keys_after;
    } cases[] = {
        {{"a=1", "a=1", "b=2"}, {"b=2", "a=1", "b=2"}, {"b", "a", "b"}},
        {{"ab=c"}, {"a=bc"}, {"a"}},
        {{"blob:x"}, {"blob:y"}, {""}},
        {{"+m=", "a=1", "+n=", "b=2", "+o="}, {"a=9", "b=2", "c=3"}, {"m", "a", "n", "b", "c", "o"}},
    };
    for (const auto& [held, received, keys_after] : cases) {
        const auto connection = add_connection(server, OpenVPN, held);
        connection->update_from(*add_connection(fresh, OpenVPN, received));
        EXPECT_EQ(test::keys(connection->properties()), keys_after);
    }
    EXPECT_EQ(updates.count(), 4);
}

}  // namespace
