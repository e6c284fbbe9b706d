#include "gui/api/account/alert_inbox.h"

#include <algorithm>
#include <set>

namespace {

bool is_done_with(const std::shared_ptr<MessageAlert>& alert) {
    return alert->type() == "warning" ? alert->dismissed() : !alert->should_display();
}

}  // namespace

bool AlertInbox::merge(const MessageAlerts& received) {
    bool changed = std::erase_if(alerts, is_done_with) > 0;

    std::set<int> held_ids;
    for (const auto& alert : alerts) held_ids.insert(alert->id());
    for (const auto& alert : received) {
        if (alert->id() < last_displayed_id || !held_ids.insert(alert->id()).second) continue;
        alerts.push_back(alert);
        changed = true;
    }
    return changed;
}

MessageAlerts AlertInbox::alerts_to_display() const {
    MessageAlerts due = alerts;
    std::erase_if(due, [](const auto& alert) { return !alert->should_display(); });
    return due;
}

bool AlertInbox::holds_error() const {
    return std::ranges::any_of(alerts, [](const auto& alert) { return alert->type() == "error"; });
}
