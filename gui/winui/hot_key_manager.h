// Keeps the three global hot keys registered with Windows and in step with the settings. Main thread only.
#pragma once

#include <array>

#include "common/win32.h"
#include "gui/settings/hot_key.h"

class HotKeyManager {
public:
    static HotKeyManager& instance();

    // A key that another program owns is logged, and the others still work.
    void register_all(HWND window);
    void unregister_all();

    // False, with the old key in place, when another action has the combination or Windows refuses it.
    bool set_hot_key(HotKeyType type, const HotKey& hot_key);

    // Turns WM_HOTKEY's identifier into the action's notification.
    void handle_hot_key_message(WPARAM id);

private:
    void load();
    bool key_in_use_by_other_type(HotKeyType type, const HotKey& hot_key) const;
    bool register_hot_key(HotKeyType type, const HotKey& hot_key) const;
    HotKey& current(HotKeyType type) { return keys_.at(static_cast<size_t>(type)); }

    HWND window_ = nullptr;
    bool registered_ = false;
    std::array<HotKey, 3> keys_{};
};
