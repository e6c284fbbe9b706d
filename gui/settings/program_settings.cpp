#include "gui/settings/program_settings.h"

#include <atomic>

#include "common/win32.h"
#include "gui/settings/store/settings_store.h"

using nlohmann::json;

namespace {

constexpr std::string_view kLastLaunchDate = "LastLaunchDate";
constexpr std::string_view kTraceAttentionFocus = "TraceAttentionFocus";
constexpr std::string_view kTraceSimpleProbing = "TraceSimpleProbing";

std::atomic<bool> log_follow = true;

// For the settings whose default is their absence.
template <typename Value>
bool set_or_erase(std::string_view key, Value value) {
    return program_settings_store().modify([&](json& document) {
        if (value == Value{}) {
            document.erase(key);
        } else {
            document[key] = std::move(value);
        }
    });
}

uint64_t current_file_time() {
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    return uint64_t{now.dwHighDateTime} << 32 | now.dwLowDateTime;
}

}  // namespace

int settings_get_branded_api_server_index() {
    return settings_get_int(setting_key::branded_api_server_index);
}

void settings_set_branded_api_server_index(int index) {
    settings_set_int(setting_key::branded_api_server_index, index);
}

std::string settings_get_install_uuid() {
    return settings_get_string(setting_key::install_uuid);
}

uint64_t settings_update_last_launch_date() {
    const uint64_t now = current_file_time();
    const uint64_t previous = settings_get_int64(kLastLaunchDate);
    settings_set_int64(kLastLaunchDate, now);
    return previous != 0 ? previous : now;
}

std::string settings_get_trace_attention_focus() {
    return settings_get_string(kTraceAttentionFocus);
}

bool settings_set_trace_attention_focus(std::string focus) {
    return set_or_erase(kTraceAttentionFocus, std::move(focus));
}

bool settings_get_trace_simple_probing() {
    return settings_get_bool(kTraceSimpleProbing);
}

bool settings_set_trace_simple_probing(bool on) {
    return set_or_erase(kTraceSimpleProbing, on);
}

bool settings_get_log_follow() {
    return log_follow;
}

void settings_set_log_follow(bool on) {
    log_follow = on;
    post_program_settings_changed();
}
