// Reads, changes and restores the signed-in user's proxy settings. Failures are reported with log_proxy_error.
#pragma once

#include <string>

#include "gui/helperclient/proxy_settings.h"

// The first entry marks settings as this program's own.
inline constexpr wchar_t default_proxy_bypass_list[] =
    L"lumrelstub;*.local;localhost;169.254.*;127.*;10.*;192.168.*;172.16.*;100.64.*;[fe80::*];[fc00::*];[fec0::*]";

enum class SystemProxyState { unreadable = 0, off = 1, on = 2 };

// On failure `settings` is untouched.
bool read_system_proxy(ProxySettings& settings);

// True only when the settings also read back as written, which blocks for 200 ms. A failure undoes nothing.
bool set_system_proxy(ProxySettings settings);

// `server` and `bypass` are filled when a manual proxy is on, and emptied otherwise.
SystemProxyState get_system_proxy(std::wstring& server, std::wstring& bypass);
bool system_proxy_enabled(std::wstring& server, std::wstring& bypass);

// Whether the current settings were applied by this program.
bool system_proxy_is_own();

// Sets a direct connection.
bool clear_system_proxy();

// Applies a saved file; changes nothing when it cannot be loaded. Unless `allow_own` is set, a file that holds this
// program's own settings gives a direct connection instead.
bool restore_system_proxy(const std::wstring& path, bool allow_own);

// Applies a saved file when the current settings differ from it.
bool reload_proxy_settings_file(const std::wstring& path);

bool save_current_proxy_settings(const std::wstring& path);

// These apply settings and, only when that worked, save them to `path`.
bool apply_and_save_proxy_settings(const ProxySettings& settings, const std::wstring& path);
bool set_proxy_and_save(const std::wstring& server, const std::wstring& path);
bool set_pac_and_save(const std::wstring& url, const std::wstring& path);
