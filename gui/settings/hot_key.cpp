#include "gui/settings/hot_key.h"

#include <optional>
#include <string_view>

#include "gui/settings/values.h"

namespace {

struct SettingKeys {
    std::string_view key_code;
    std::string_view modifiers;
};

std::optional<SettingKeys> keys_of(HotKeyType type) {
    switch (type) {
        case HotKeyType::Toggle: return SettingKeys{"HotKeyToggleKeyCode", "HotKeyToggleModifiers"};
        case HotKeyType::Connect: return SettingKeys{"HotKeyConnectKeyCode", "HotKeyConnectModifiers"};
        case HotKeyType::Disconnect: return SettingKeys{"HotKeyDisconnectKeyCode", "HotKeyDisconnectModifiers"};
    }
    return std::nullopt;
}

}  // namespace

std::shared_ptr<HotKey> settings_get_hot_key(HotKeyType type) {
    const std::optional<SettingKeys> keys = keys_of(type);
    if (!keys) return nullptr;
    const HotKey stored{settings_get_int(keys->key_code), settings_get_int(keys->modifiers)};
    if (stored.key_code == 0 || !is_valid_hot_key_modifiers(stored.modifiers)) return nullptr;
    return std::make_shared<HotKey>(stored);
}

void settings_set_hot_key(HotKeyType type, const HotKey& hot_key) {
    const std::optional<SettingKeys> keys = keys_of(type);
    if (!keys) return;
    settings_set_int(keys->key_code, hot_key.key_code);
    settings_set_int(keys->modifiers, hot_key.modifiers);
}
