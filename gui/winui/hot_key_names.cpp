#include "gui/winui/hot_key_names.h"

#include "common/win32.h"

namespace {

constexpr std::string_view kUnknown = "Unknown";

constexpr std::pair<int, const char*> kNamedKeys[] = {
    {VK_BACK, "Backspace"}, {VK_TAB, "Tab"},        {VK_RETURN, "Enter"}, {VK_ESCAPE, "Escape"}, {VK_SPACE, "Space"},
    {VK_PRIOR, "Page Up"},  {VK_NEXT, "Page Down"}, {VK_END, "End"},      {VK_HOME, "Home"},     {VK_LEFT, "Left"},
    {VK_UP, "Up"},          {VK_RIGHT, "Right"},    {VK_DOWN, "Down"},    {VK_INSERT, "Insert"}, {VK_DELETE, "Delete"},
};

constexpr std::pair<int, const char*> kModifiers[] = {
    {MOD_CONTROL, "Ctrl + "}, {MOD_ALT, "Alt + "}, {MOD_SHIFT, "Shift + "}, {MOD_WIN, "Win + "}};

bool is_function_key(int key_code) {
    return key_code >= VK_F1 && key_code <= VK_F24;
}

}  // namespace

std::string key_name(int key_code) {
    if ((key_code >= '0' && key_code <= '9') || (key_code >= 'A' && key_code <= 'Z'))
        return {static_cast<char>(key_code)};
    if (is_function_key(key_code)) return "F" + std::to_string(key_code - VK_F1 + 1);
    for (const auto& [code, name] : kNamedKeys) {
        if (code == key_code) return name;
    }
    return std::string(kUnknown);
}

std::string hot_key_text(const HotKey& hot_key) {
    const std::string name = key_name(hot_key.key_code);
    if (name == kUnknown) return {};
    std::string text;
    for (const auto& [bit, prefix] : kModifiers) {
        if (hot_key.modifiers & bit) text += prefix;
    }
    return text + name;
}

bool is_valid_hot_key(const HotKey& hot_key) {
    return key_name(hot_key.key_code) != kUnknown &&
           (is_function_key(hot_key.key_code) || (hot_key.modifiers & (MOD_ALT | MOD_CONTROL | MOD_WIN)));
}

HotKey default_hot_key(HotKeyType type) {
    const int key_code = type == HotKeyType::Connect ? 'C' : type == HotKeyType::Disconnect ? 'D' : 'V';
    return {key_code, MOD_CONTROL | MOD_ALT};
}

HotKey hot_key_for_type(HotKeyType type) {
    const auto stored = settings_get_hot_key(type);
    return stored ? *stored : default_hot_key(type);
}
