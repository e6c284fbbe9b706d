#include "gui/winui/hot_key_manager.h"

#include <algorithm>

#include "gui/runtime/logger.h"
#include "gui/runtime/notification_center.h"
#include "gui/winui/hot_key_names.h"

namespace {

constexpr HotKeyType kTypes[] = {HotKeyType::Toggle, HotKeyType::Connect, HotKeyType::Disconnect};
constexpr int kFirstId = 9000;

constexpr int hot_key_id(HotKeyType type) {
    return kFirstId + static_cast<int>(type);
}

}  // namespace

HotKeyManager& HotKeyManager::instance() {
    static HotKeyManager manager;
    return manager;
}

void HotKeyManager::register_all(HWND window) {
    window_ = window;
    if (registered_) return;
    load();
    for (const HotKeyType type : kTypes) register_hot_key(type, current(type));
    registered_ = true;
}

void HotKeyManager::unregister_all() {
    if (!registered_) return;
    for (const HotKeyType type : kTypes) UnregisterHotKey(window_, hot_key_id(type));
    registered_ = false;
}

bool HotKeyManager::set_hot_key(HotKeyType type, const HotKey& hot_key) {
    if (!registered_) load();  // conflicts count also while the hot keys are switched off
    const std::string text = hot_key_text(hot_key);
    if (!is_valid_hot_key_modifiers(hot_key.modifiers) || key_in_use_by_other_type(type, hot_key)) {
        Logger::print(L"Refused hot key %S for type %d: invalid or assigned to another action", text.c_str(), type);
        return false;
    }
    if (registered_) {
        UnregisterHotKey(window_, hot_key_id(type));
        if (!register_hot_key(type, hot_key)) {
            register_hot_key(type, current(type));
            return false;
        }
    }
    current(type) = hot_key;
    settings_set_hot_key(type, hot_key);
    Logger::print(L"Set global hot key for keycode %u modifiers %u (%S)", hot_key.key_code, hot_key.modifiers,
                  text.c_str());
    return true;
}

void HotKeyManager::handle_hot_key_message(WPARAM id) {
    switch (id) {
        case hot_key_id(HotKeyType::Toggle): return post_notification(this, kToggleHotKeyNotification);
        case hot_key_id(HotKeyType::Connect): return post_notification(this, kConnectHotKeyNotification);
        case hot_key_id(HotKeyType::Disconnect): return post_notification(this, kDisconnectHotKeyNotification);
        default: Logger::print(L"Unknown hot key id %u", static_cast<unsigned>(id));
    }
}

// A stored key that an earlier action has already gives way to its default.
void HotKeyManager::load() {
    keys_ = {};
    for (const HotKeyType type : kTypes) {
        const HotKey wanted = hot_key_for_type(type);
        current(type) = key_in_use_by_other_type(type, wanted) ? default_hot_key(type) : wanted;
    }
}

bool HotKeyManager::key_in_use_by_other_type(HotKeyType type, const HotKey& hot_key) const {
    return std::ranges::any_of(
        kTypes, [&](HotKeyType other) { return other != type && keys_[static_cast<size_t>(other)] == hot_key; });
}

bool HotKeyManager::register_hot_key(HotKeyType type, const HotKey& hot_key) const {
    if (RegisterHotKey(window_, hot_key_id(type), hot_key.modifiers, hot_key.key_code)) return true;
    Logger::print(L"Couldn't register hotkey of type %d: %d", type, GetLastError());
    return false;
}
