// The global hot keys as the settings keep them.
#pragma once

#include <memory>

enum class HotKeyType : int { Toggle = 0, Connect = 1, Disconnect = 2 };

struct HotKey {
    int key_code = 0;   // a virtual-key code
    int modifiers = 0;  // MOD_ALT, MOD_CONTROL, MOD_SHIFT, MOD_WIN

    bool operator==(const HotKey&) const = default;
};

constexpr bool is_valid_hot_key_modifiers(unsigned modifiers) {
    return modifiers < 16;
}

// Null when none is stored, or one that makes no sense.
std::shared_ptr<HotKey> settings_get_hot_key(HotKeyType type);
void settings_set_hot_key(HotKeyType type, const HotKey& hot_key);
