#include "gui/api/protocol/message_alert.h"

#include <cstdlib>
#include <nlohmann/json.hpp>

#include "gui/api/stored_time.h"
#include "gui/settings/json_members.h"

namespace {

constexpr TimeValue kWarningPause = 24 * 3600 * kTimeValuesPerSecond;

}  // namespace

bool is_valid_alert_type(std::string_view type) {
    return type == "info" || type == "warning" || type == "error";
}

MessageAlert::MessageAlert(int id, std::string title, std::string content, std::string type)
    : id_(id), title_(std::move(title)), content_(std::move(content)), type_(std::move(type)) {
    if (!is_valid_alert_type(type_)) std::abort();
}

std::shared_ptr<MessageAlert> MessageAlert::from_stored_json(const nlohmann::json& stored) {
    const auto id = json_as_int(json_value_at(stored, "id"));
    const auto title = json_as_string(json_value_at(stored, "title"));
    const auto content = json_as_string(json_value_at(stored, "content"));
    const auto dismissed = json_as_int64(json_value_at(stored, "dismissed"));
    const auto displayed = json_as_int64(json_value_at(stored, "displayed"));
    const std::string type = json_string_at(stored, "type");
    if (!id || !title || !content || !dismissed || !displayed || !is_valid_alert_type(type)) return nullptr;

    auto alert = std::make_shared<MessageAlert>(*id, *title, *content, type);
    alert->set_dismissed(*dismissed != 0);
    alert->set_displayed(time_from_stored_seconds(static_cast<double>(*displayed)).value_or(0));
    return alert;
}

nlohmann::json MessageAlert::to_json() const {
    return {
        {"id", id_},
        {"title", title_},
        {"content", content_},
        {"type", type_},
        {"dismissed", dismissed() ? 1 : 0},
        {"displayed", displayed() / kTimeValuesPerSecond},
    };
}

bool MessageAlert::should_display(TimeValue now) const {
    if (type_ == "warning") return !dismissed() && displayed() < now - kWarningPause;
    return displayed() == 0;
}
