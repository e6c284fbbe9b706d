#include "gui/settings/values.h"

#include "gui/runtime/notification_center.h"
#include "gui/settings/json_members.h"
#include "gui/settings/store/settings_store.h"

using nlohmann::json;

namespace {

template <typename Value>
Value get(std::string_view key, std::optional<Value> (*convert)(const json*)) {
    return program_settings_store().read(
        [&](const json& document) { return convert(json_value_at(document, key)).value_or(Value{}); });
}

void set(std::string_view key, json value) {
    program_settings_store().modify([&](json& document) { document[key] = std::move(value); });
}

}  // namespace

bool settings_get_bool(std::string_view key) {
    return get(key, json_as_bool);
}

int settings_get_int(std::string_view key) {
    return get(key, json_as_int);
}

uint64_t settings_get_int64(std::string_view key) {
    return get(key, json_as_uint64);
}

std::string settings_get_string(std::string_view key) {
    return get(key, json_as_string);
}

void settings_set_bool(std::string_view key, bool value) {
    set(key, value);
}

void settings_set_int(std::string_view key, int value) {
    set(key, value);
}

void settings_set_int64(std::string_view key, uint64_t value) {
    set(key, value);
}

void settings_set_string(std::string_view key, std::string value) {
    set(key, std::move(value));
}

void settings_set_bool_notify(std::string_view key, bool value) {
    settings_set_bool(key, value);
    post_program_settings_changed();
}

void post_program_settings_changed() {
    post_notification(nullptr, kProgramSettingsChanged);
}
