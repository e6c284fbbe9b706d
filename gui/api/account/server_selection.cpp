#include "gui/api/account/server_selection.h"

#include <algorithm>
#include <random>

#include "common/utf.h"

void ServerSelection::set_selected_server_id(std::string id) {
    selected_id_ = std::move(id);
    shown_id_.clear();
}

std::shared_ptr<Server> ServerSelection::selected_server() {
    if (servers_.empty()) return nullptr;
    if (selected_id_.empty()) return choose_selected_server();
    if (auto selected = servers_.find(selected_id_)) {
        shown_id_.clear();
        return selected;
    }
    if (auto shown = servers_.find(shown_id_)) return shown;

    auto fallback = recommended_server();
    shown_id_ = fallback->id();
    log_.always("Showing %s while selected server %s is not part of the configuration",
                common::to_utf8(fallback->name()).c_str(), selected_id_.c_str());
    return fallback;
}

bool ServerSelection::keep_or_drop_selected_server(bool complete) {
    if (servers_.empty()) return false;
    if (!selected_id_.empty()) {
        if (servers_.find(selected_id_)) {
            shown_id_.clear();
            return false;
        }
        if (!complete) {
            log_.always("Keeping selected server %s: it is missing from a configuration we could not parse in full",
                        selected_id_.c_str());
            return false;
        }
        log_.always("Selected server %s is no longer part of the configuration", selected_id_.c_str());
    }
    choose_selected_server();
    shown_id_.clear();
    return true;
}

void ServerSelection::adopt_last_used_server() {
    const Servers servers = servers_.snapshot();
    const auto latest = std::ranges::max_element(servers, {}, &Server::last_used);
    if (latest == servers.end() || (*latest)->last_used() <= 0) return;
    selected_id_ = (*latest)->id();
    log_.always("Adopted last used server %s as the selected server", selected_id_.c_str());
}

std::shared_ptr<Server> ServerSelection::choose_selected_server() {
    auto pick = recommended_server();
    selected_id_ = pick->id();
    log_.always("Selected %s server %s (%s)", pick->preferred() ? "recommended" : "first",
                common::to_utf8(pick->name()).c_str(), selected_id_.c_str());
    return pick;
}

// Any of the preferred servers, so that users spread over them; else the first. The list must not be empty.
std::shared_ptr<Server> ServerSelection::recommended_server() const {
    const Servers servers = servers_.snapshot();
    Servers preferred;
    std::ranges::copy_if(servers, std::back_inserter(preferred), &Server::preferred);
    if (preferred.empty()) return servers.front();

    std::mt19937 random(std::random_device{}());
    return preferred[std::uniform_int_distribution<size_t>(0, preferred.size() - 1)(random)];
}
