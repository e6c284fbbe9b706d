#include "gui/helperclient/proxy_config_command.h"

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "gui/helperclient/proxy_output.h"
#include "gui/helperclient/system_proxy.h"

namespace {

enum ExitCode : int {
    kBadUsage = -1,
    kSucceeded = 0,
    kProxyBackupFailed = 1,
    kClearFailed = 1,
    kProxyFailed = 2,
    kRestoreFailed = 4,
    kPacBackupFailed = 5,
    kPacFailed = 6,
    kUnknownOperation = 9,
};

using Operands = std::span<const std::wstring>;

constexpr const wchar_t* kUsage[] = {
    L"-configproxy pacup <autoproxyurl> <old path> <new path>",
    L"-configproxy proxyup <host> <port> <old path> <new path>",
    L"-configproxy hproxyup <host> <port> <old path> <new path>",
    L"-configproxy sproxyup <host> <port> <old path> <new path>",
    L"-configproxy proxiesup http|socks <host> <port> [http|socks <host> <port>] <old path> <new path>",
    L"-configproxy proxydown|pacdown <path to file from which to restore settings>",
    L"-configproxy proxyreload <path to file settings to match settings against>",
    L"-configproxy proxyclear",
    L"old path: refers to a file to store the current proxy settings",
    L"new path: refers to a file to store the new proxy settings (per cmd line)",
};

void config_proxy_usage() {
    for (const wchar_t* line : kUsage) print_proxy_line(L"%s", line);
}

int config_proxy_print_result(int code, const wchar_t* label, const std::wstring& shown) {
    print_proxy_line(L"%s '%s' %s", label, shown.c_str(), code == kSucceeded ? L"succeeded" : L"failed");
    return code;
}

std::wstring make_host_port(const std::wstring& host, const std::wstring& port) {
    return host + L':' + port;
}

std::wstring make_proxy_server_string(const std::wstring& http, const std::wstring& socks) {
    std::wstring server;
    if (!http.empty()) server = L"http=" + http + L";https=" + http;
    if (!socks.empty()) server += (server.empty() ? L"socks=" : L";socks=") + socks;
    return server;
}

// Reads groups of kind, host and port; the first group of each kind counts. Nothing for an unknown kind.
std::optional<std::wstring> server_string_of_groups(Operands groups) {
    std::wstring http;
    std::wstring socks;
    for (; !groups.empty(); groups = groups.subspan(3)) {
        if (groups[0] != L"http" && groups[0] != L"socks") return std::nullopt;
        std::wstring& address = groups[0] == L"http" ? http : socks;
        if (address.empty()) address = make_host_port(groups[1], groups[2]);
    }
    return make_proxy_server_string(http, socks);
}

bool back_up(const std::wstring& old_path) {
    if (save_current_proxy_settings(old_path)) return true;
    print_proxy_line(L"Failed to save current proxy settings to '%s'", old_path.c_str());
    return false;
}

// Half-applied settings would leave the user without a network.
void roll_back(const std::wstring& old_path) {
    if (!restore_system_proxy(old_path, /*allow_own=*/true)) clear_system_proxy();
}

int config_proxy_set_proxy(const std::wstring& server, const std::wstring& old_path, const std::wstring& new_path) {
    if (!back_up(old_path)) return kProxyBackupFailed;
    if (set_proxy_and_save(server, new_path)) return kSucceeded;
    print_proxy_line(L"Failed to set proxy settings");
    roll_back(old_path);
    return kProxyFailed;
}

int config_proxy_set_pac(const std::wstring& url, const std::wstring& old_path, const std::wstring& new_path) {
    if (!back_up(old_path)) return kPacBackupFailed;
    if (set_pac_and_save(url, new_path)) return kSucceeded;
    print_proxy_line(L"Failed to set pac settings");
    roll_back(old_path);
    return kPacFailed;
}

enum class Kinds { http, socks, both };

int one_proxy_up(Kinds kinds, const wchar_t* label, Operands operands) {
    const std::wstring address = make_host_port(operands[0], operands[1]);
    const std::wstring server =
        make_proxy_server_string(kinds == Kinds::socks ? L"" : address, kinds == Kinds::http ? L"" : address);
    return config_proxy_print_result(config_proxy_set_proxy(server, operands[2], operands[3]), label, address);
}

int proxies_up(Operands operands) {
    const Operands paths = operands.last(2);
    const auto server = server_string_of_groups(operands.first(operands.size() - paths.size()));
    if (!server) {
        config_proxy_usage();
        return kBadUsage;
    }
    return config_proxy_print_result(config_proxy_set_proxy(*server, paths[0], paths[1]), L"proxies up", *server);
}

int pac_up(Operands operands) {
    const std::wstring& url = operands[0];
    return config_proxy_print_result(config_proxy_set_pac(url, operands[1], operands[2]), L"pac up", url);
}

int proxy_down(const std::wstring& path) {
    const bool restored = restore_system_proxy(path, /*allow_own=*/false);
    return config_proxy_print_result(restored ? kSucceeded : kRestoreFailed, L"proxy down", path);
}

int proxy_reload(const std::wstring& path) {
    const bool reloaded = reload_proxy_settings_file(path);
    return config_proxy_print_result(reloaded ? kSucceeded : kRestoreFailed, L"proxy reload", path);
}

int proxy_clear() {
    return config_proxy_print_result(clear_system_proxy() ? kSucceeded : kClearFailed, L"proxy clear", L"");
}

int run_verb(const std::wstring& verb, Operands operands) {
    const size_t count = operands.size();
    if (verb == L"proxyup" && count == 4) return one_proxy_up(Kinds::both, L"proxy up", operands);
    if (verb == L"hproxyup" && count == 4) return one_proxy_up(Kinds::http, L"hproxy up", operands);
    if (verb == L"sproxyup" && count == 4) return one_proxy_up(Kinds::socks, L"sproxy up", operands);
    if (verb == L"proxiesup" && (count == 5 || count == 8)) return proxies_up(operands);
    if (verb == L"pacup" && count == 3) return pac_up(operands);
    if ((verb == L"proxydown" || verb == L"pacdown") && count == 1) return proxy_down(operands[0]);
    if (verb == L"proxyreload" && count == 1) return proxy_reload(operands[0]);
    if (verb == L"proxyclear" && count == 0) return proxy_clear();

    print_proxy_line(L"Unknown operation '%s'", verb.c_str());
    config_proxy_usage();
    return kUnknownOperation;
}

}  // namespace

int run_proxy_config_command(int count, const wchar_t* const* arguments) {
    if (count < 2) {
        config_proxy_usage();
        return kBadUsage;
    }
    const std::vector<std::wstring> operands(arguments + 2, arguments + count);
    return run_verb(arguments[1], operands);
}
