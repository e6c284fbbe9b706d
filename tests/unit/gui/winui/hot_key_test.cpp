#include <gtest/gtest.h>

#include "common/win32.h"
#include "gui/winui/hot_key_names.h"

namespace {

TEST(HotKeys, HaveATextAndNeedARealModifier) {
    const struct {
        HotKey hot_key;
        const char* text;
        bool valid;
    } cases[] = {
        {default_hot_key(HotKeyType::Toggle), "Ctrl + Alt + V", true},
        {{VK_NEXT, MOD_WIN | MOD_SHIFT | MOD_ALT}, "Alt + Shift + Win + Page Down", true},
        {{VK_F24, MOD_SHIFT}, "Shift + F24", true},
        {{'A', MOD_SHIFT}, "Shift + A", false},
        {{VK_NUMPAD0, MOD_CONTROL}, "", false},
    };
    for (const auto& [hot_key, text, valid] : cases) {
        EXPECT_EQ(hot_key_text(hot_key), text);
        EXPECT_EQ(is_valid_hot_key(hot_key), valid) << text;
    }
}

}  // namespace
