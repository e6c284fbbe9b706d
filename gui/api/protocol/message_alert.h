// A message of the API server for the user, and whether it is due to be shown.
#pragma once

#include <atomic>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "gui/runtime/time_text.h"

// Exactly "info", "warning" or "error".
bool is_valid_alert_type(std::string_view type);

// Safe to use from any thread.
class MessageAlert {
public:
    // An invalid type ends the process.
    MessageAlert(int id, std::string title, std::string content, std::string type);

    // Null for anything but what to_json writes.
    static std::shared_ptr<MessageAlert> from_stored_json(const nlohmann::json& stored);
    nlohmann::json to_json() const;

    int id() const { return id_; }
    const std::string& title() const { return title_; }
    const std::string& content() const { return content_; }
    const std::string& type() const { return type_; }
    bool dismissed() const { return dismissed_; }
    TimeValue displayed() const { return displayed_; }  // 0 for never

    void set_dismissed(bool dismissed) { dismissed_ = dismissed; }
    void set_displayed(TimeValue time) { displayed_ = time; }

    // A warning comes back daily until it is dismissed; the others are shown once.
    bool should_display(TimeValue now = current_time_value()) const;

private:
    const int id_;
    const std::string title_;
    const std::string content_;
    const std::string type_;
    std::atomic<bool> dismissed_ = false;
    std::atomic<TimeValue> displayed_ = 0;
};

using MessageAlerts = std::vector<std::shared_ptr<MessageAlert>>;
