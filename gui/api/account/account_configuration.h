// What an account has fetched from its API server and keeps across runs.
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

#include "gui/api/account/alert_inbox.h"
#include "gui/api/account/global_lists.h"
#include "gui/api/account/server_list.h"
#include "gui/api/account/server_selection.h"
#include "gui/api/stored_time.h"

// `servers` and `global_lists` have locks of their own; the owner guards the rest.
class AccountConfiguration {
public:
    explicit AccountConfiguration(ApiLog log) : selection(servers, log), log_(log) {}

    // Whatever is damaged is logged and left out.
    void load(const nlohmann::json& stored, const std::weak_ptr<ServerOwner>& owner);
    // The same from the text of the stored form, one server at a time: the tree of a whole large account would take
    // more memory than the account itself. False, with nothing loaded, when the text is not JSON.
    bool load_text(std::string_view text, const std::weak_ptr<ServerOwner>& owner);
    nlohmann::json to_json() const;

    // Merging an INFO reply has two steps. The first may wait for withdrawn connections to stop, and needs no lock.
    // The second returns whether there is something to save.
    void update_held_servers(InfoReply& reply);
    bool adopt_server_list(const InfoReply& reply);

    ServerList servers;
    ServerSelection selection;
    GlobalLists global_lists;
    AlertInbox inbox;
    std::wstring share_address;
    TimeValue last_successful_update = kNever;

private:
    void load_server(const nlohmann::json& stored, const std::weak_ptr<ServerOwner>& owner);
    void load_lists(const nlohmann::json& stored);
    void load_choices(const nlohmann::json& stored);
    void load_alerts(const nlohmann::json& stored);
    void drop_missing_servers(const Servers& received);
    void add_new_servers(const Servers& received);

    ApiLog log_;
};
