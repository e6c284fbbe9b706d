// An account's configuration under its lock: reading it, merging replies into it, and storing it.
#include <nlohmann/json.hpp>

#include "common/utf.h"
#include "gui/api/account/api_server.h"
#include "gui/api/protocol/lumrel_protocol.h"
#include "gui/settings/providers.h"

std::shared_ptr<Server> APIServer::selected_server() {
    const std::lock_guard lock(state_lock_);
    return configuration_.selection.selected_server();
}

std::string APIServer::selected_server_id() const {
    return read(configuration_.selection.selected_server_id());
}

void APIServer::set_selected_server_id(std::string id) {
    const std::lock_guard lock(state_lock_);
    configuration_.selection.set_selected_server_id(std::move(id));
}

std::shared_ptr<const GlobalProperties> APIServer::global_properties() const {
    return configuration_.global_lists.properties();
}

std::vector<int32_t> APIServer::reachability_thresholds() const {
    const auto current = protocol();
    return current ? current->reachability_thresholds() : std::vector<int32_t>();
}

MessageAlerts APIServer::alerts_to_display() const {
    const std::lock_guard lock(state_lock_);
    return configuration_.inbox.alerts_to_display();
}

void APIServer::note_alert_displayed(int id) {
    const std::lock_guard lock(state_lock_);
    configuration_.inbox.last_displayed_id = std::max(configuration_.inbox.last_displayed_id, id);
}

nlohmann::json APIServer::to_json() const {
    const std::lock_guard lock(state_lock_);
    return configuration_.to_json();
}

bool APIServer::save_configuration() {
    const std::lock_guard lock(state_lock_);
    const bool written = settings_write_provider_configuration(*this);
    announce_change();
    return written;
}

void APIServer::load_configuration() {
    const std::lock_guard lock(state_lock_);
    if (!configuration_.servers.empty()) return;
    const bool loaded = settings_read_provider_configuration_text(
        *this, [&](std::string_view text) { return configuration_.load_text(text, weak_from_this()); });
    if (!loaded) configuration_.load(nlohmann::json::object(), weak_from_this());
    announce_change();
}

void APIServer::merge_message(const MessageReply& reply) {
    schedule_.set_last_fetch_succeeded(true);
    std::unique_lock lock(state_lock_);
    account_expiry_ = reply.expiry_date;
    const bool changed = configuration_.inbox.merge(reply.alerts);

    // While the service has an error to tell, it offers no servers.
    const bool is_halted = configuration_.inbox.holds_error();
    if (is_halted) {
        configuration_.servers.clear();
        complete_update_cycle();
        if (timers_->is_armed(AccountTimer::update)) {
            log_.progress("Done fetching configuration - next fetch at %s", time_text(next_update_time_).c_str());
        } else {
            log_.progress("Done fetching configuration - no next fetch scheduled");
        }
    }
    if (changed) save_after_request(/*save=*/true, /*report=*/std::nullopt);
    lock.unlock();
    if (!is_halted) send_info();
}

void APIServer::merge_info(InfoReply reply) {
    configuration_.update_held_servers(reply);  // may wait for connections, whose controllers need the lock

    const std::lock_guard lock(state_lock_);
    const bool changed = configuration_.adopt_server_list(reply);
    if (schedule_.last_fetch_succeeded()) {
        complete_update_cycle();
        for (const auto& server : servers()) {
            if (!server->connections().empty()) continue;
            log_.progress("Server %s has no connections", common::to_utf8(server->name()).c_str());
        }
        const TimeValue next_fetch = schedule_update(Seconds::zero());
        log_.progress("Done fetching configuration - next fetch at %s", time_text(next_fetch).c_str());
    } else {
        update_failed(reply.error);
    }
    save_after_request(changed, reply.error);
}

// Saving a large account takes seconds. As a step of its own on the account's queue, it runs once the request whose
// reply it saves has ended, so that a quit, which waits for the account's requests, does not wait for the save too.
// What the update reports follows the save, as a reader of the file expects.
void APIServer::save_after_request(bool save, const std::optional<ErrorPtr>& report) {
    group_->dispatch_async(*queue_, while_alive([save, report](APIServer& account) {
        if (save) account.save_configuration();
        if (report) account.report_update(*report);
    }));
}
