#include "gui/api/account/account_configuration.h"

#include <set>

#include "gui/api/protocol/info_reply.h"
#include "tests/unit/gui/api/api_fixture.h"

namespace {

using nlohmann::json;

json server_json_with(const std::string& id, const json& members) {
    json server = server_json(id);
    server.update(members);
    return server;
}

std::shared_ptr<MessageAlert> alert(int id, const char* type = "info") {
    return std::make_shared<MessageAlert>(id, "title", "content", type);
}

class Configuration : public ApiTest {
protected:
    // Returns whether there is something to save.
    bool merge(const std::vector<json>& servers, const json& members = {{"global_properties", false}}) {
        json document = info_json(servers);
        document.update(members);
        InfoReply reply = parse_info_reply(document.dump(), {}, ApiLog(nullptr)).value();
        configuration.update_held_servers(reply);
        return configuration.adopt_server_list(reply);
    }

    std::string order() const {
        std::string ids;
        for (const auto& server : configuration.servers.snapshot()) ids += server->id();
        return ids;
    }

    std::string shown() { return configuration.selection.selected_server()->id(); }

    AccountConfiguration configuration{log};
};

TEST_F(Configuration, AMergeKeepsHeldObjectsAndTheDisplayOrder) {
    const json x = {{"group", "X"}};
    merge({server_json_with("b", x), server_json_with("a", x), server_json_with("c", {{"group", "A"}}),
           server_json("z")});
    EXPECT_EQ(order(), "zcab");
    const auto held = configuration.servers.find("a");
    const auto held_connection = held->connections().at(0);

    EXPECT_TRUE(merge({server_json("n"), server_json_with("a", {{"name", "renamed"}}), server_json("z")}));
    EXPECT_EQ(order(), "naz");
    EXPECT_EQ(configuration.servers.find("a"), held);
    EXPECT_EQ(held->connections().at(0), held_connection);
    EXPECT_TRUE(test::log_contains("Dropped servers: c, b\nAdded servers: n\n"));

    EXPECT_FALSE(merge({}));
    EXPECT_EQ(order(), "naz");
}

TEST_F(Configuration, TheSelectionOutlastsAnIncompleteReplyOnly) {
    const json damaged = {{"id", "b"}};
    merge({server_json("a"), server_json("b")});
    configuration.selection.set_selected_server_id("b");

    merge({server_json("a"), damaged});
    EXPECT_EQ(shown() + shown(), "aa");
    merge({server_json("a"), server_json("b")});
    EXPECT_EQ(shown(), "b");

    merge({server_json("a"), server_json_with("p", {{"preferred", "yes"}})});
    EXPECT_EQ(test::log_text(),
              "Added servers: a, b\n"
              "Selected first server a (a)\n"
              "Dropped servers: b\n"
              "Keeping selected server b: it is missing from a configuration we could not parse in full\n"
              "Showing a while selected server b is not part of the configuration\n"
              "Added servers: b\n"
              "Dropped servers: b\n"
              "Added servers: p\n"
              "Selected server b is no longer part of the configuration\n"
              "Selected recommended server p (p)\n");
}

TEST_F(Configuration, NewUsersSpreadOverThePreferredServers) {
    const json preferred = {{"preferred", "yes"}};
    merge({server_json("a"), server_json_with("p", preferred), server_json_with("q", preferred)});
    std::set<std::string> picks;
    for (int round = 0; round < 64; ++round) {
        configuration.selection.set_selected_server_id("");
        picks.insert(shown());
    }
    EXPECT_EQ(picks, (std::set<std::string>{"p", "q"}));
}

TEST_F(Configuration, AlertsStayUntilTheyAreDoneWith) {
    AlertInbox& inbox = configuration.inbox;
    inbox.last_displayed_id = 5;
    EXPECT_TRUE(inbox.merge({alert(4), alert(5), alert(7, "warning"), alert(7), alert(8, "warning")}));
    ASSERT_EQ(inbox.alerts.size(), 3u);
    EXPECT_FALSE(inbox.merge({alert(7)}));

    for (const auto& held : inbox.alerts) held->set_displayed(current_time_value());
    inbox.alerts[2]->set_dismissed(true);
    EXPECT_TRUE(inbox.alerts_to_display().empty());
    EXPECT_TRUE(inbox.merge({}));
    ASSERT_EQ(inbox.alerts.size(), 1u);
    EXPECT_EQ(inbox.alerts[0]->id(), 7);
}

TEST_F(Configuration, SurvivesARoundTrip) {
    EXPECT_EQ(configuration.to_json().dump(),
              R"({"alerts":[],"globalProperties":{},"globalSecrets":{},"lastDisplayedAlertID":0,)"
              R"("lastSuccessfulUpdate":-922337203685.0,"selectedServerID":"","servers":[],"shareAddress":""})");

    merge({server_json("a"), server_json("b")}, R"({
        "global_properties": {"forchina": [{"key": "blist", "value": "a.cn"}]},
        "global_secrets": {"k": [{"filename": "f", "data": "aGk="}], "none": 1}})"_json);
    configuration.inbox.merge({alert(3, "warning")});
    configuration.inbox.alerts[0]->set_displayed(42 * kTimeValuesPerSecond);
    configuration.inbox.last_displayed_id = 3;
    configuration.share_address = L"hélp@a.example";
    configuration.last_successful_update = 1'700'000'000 * kTimeValuesPerSecond;
    for (const auto& server : configuration.servers.snapshot()) server->set_status(ServerStatus::Unknown);

    const json stored = configuration.to_json();
    EXPECT_EQ(stored["alerts"], R"([{"id": 3, "title": "title", "content": "content", "type": "warning",
                                     "dismissed": 0, "displayed": 42}])"_json);
    EXPECT_EQ(stored["globalSecrets"], R"({"k": [{"name": "f", "data": "aGk="}], "none": []})"_json);
    AccountConfiguration restored(log);
    restored.load(stored, {});
    EXPECT_EQ(restored.to_json(), stored);

    // Read from the file's text a server at a time, as after a restart: the same, or nothing of a damaged text.
    const std::string text = stored.dump();
    AccountConfiguration from_text(log);
    ASSERT_TRUE(from_text.load_text(text, {}));
    EXPECT_EQ(from_text.to_json(), stored);
    for (const std::size_t cut : {text.find(R"("b")"), text.find(R"("shareAddress")"), text.size() - 1}) {
        AccountConfiguration damaged(log);
        EXPECT_FALSE(damaged.load_text(text.substr(0, cut), {})) << text.substr(0, cut);
        EXPECT_TRUE(damaged.servers.empty() && damaged.global_lists.secrets().empty());
    }
}

TEST_F(Configuration, AnImpossibleUpdateTimeMeansNever) {
    for (const char* seconds : {"-922337203685.0", "1e300", "922337203686", "\"soon\""}) {
        configuration.load({{"lastSuccessfulUpdate", json::parse(seconds)}}, {});
        EXPECT_EQ(configuration.last_successful_update, kNever) << seconds;
    }
    configuration.load({{"lastSuccessfulUpdate", 1700000000.9}}, {});
    EXPECT_EQ(configuration.last_successful_update, 1'700'000'000 * kTimeValuesPerSecond);
}

TEST_F(Configuration, DamagedEntriesAreLeftOutAndTheLastUsedServerIsAdopted) {
    merge({server_json("a"), server_json("b"), server_json("c")});
    for (const char* id : {"b", "c"}) configuration.servers.find(id)->set_last_used(5);
    json stored = configuration.to_json();
    stored["servers"].push_back(json::object());
    stored.update(R"({
        "selectedServerID": 1,
        "alerts": [{"id": 1, "title": "", "content": "", "type": "info", "dismissed": true, "displayed": 0}],
        "globalProperties": {"t": [1]},
        "globalSecrets": {"k": [1, {"name": "a/b", "data": "aGk="}, {"name": "f", "data": ""}]}})"_json);

    AccountConfiguration restored(log);
    restored.load(stored, {});
    EXPECT_EQ(restored.servers.snapshot().size(), 3u);
    EXPECT_EQ(restored.servers.find("a")->status(), ServerStatus::Unknown);
    EXPECT_TRUE(restored.inbox.alerts.empty() && restored.global_lists.secrets().at("k").empty());
    for (const char* line :
         {"Skipping stored global secret without name and data strings (reference k)",
          "Skipping stored global secret with an invalid file name a/b (reference k)",
          "Base64 decoding of global secret f failed (reference k)", "Skipping stored global property (reference t): ",
          "Could not instantiate stored server object: Cannot initialize server without",
          "Adopted last used server b as the selected server", "Skipping malformed stored alert"}) {
        EXPECT_TRUE(test::log_contains(line)) << line;
    }
}

}  // namespace
