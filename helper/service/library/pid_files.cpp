#include "helper/service/library/pid_files.h"

#include <algorithm>
#include <array>

#include "common/format.h"
#include "common/text.h"
#include "common/utf.h"
#include "helper/service/library/dns.h"
#include "helper/service/library/engine_ops.h"
#include "helper/service/library/library.h"
#include "helper/service/library/log.h"
#include "helper/service/library/paths.h"
#include "helper/service/library/process_control.h"
#include "helper/service/library/system.h"

namespace lumrel {
namespace {

using namespace std::chrono_literals;

constexpr char kPrefix[] = "com.zembric.lumrel.";
constexpr char kDrovelPidFile[] = "com.zembric.lumrel.drovel.pid";
constexpr auto kTimeToClose = 200ms;

// In the order of ConnectionKind.
constexpr std::array<std::string_view, 5> kKindNames = {"unknown", "openvpn", "dns", "dr", "sirrow"};

bool runs_one_of_our_programs(HANDLE process) {
    const std::optional<std::string> image = process_image_path(process);
    return image && lies_in_folder(*image, service_folder()) && GetProcessId(process) != GetCurrentProcessId();
}

bool names_a_left_over_engine(const pid_file_name& name, DWORD pid) {
    if (name.kind == ConnectionKind::openvpn) return engines().openvpn_management_pid_matches(name.number, pid);
    return name.kind == ConnectionKind::dr || name.kind == ConnectionKind::sirrow;
}

void stop_left_over(const pid_file_name& name, DWORD pid) {
    // While the handle is open, the id cannot pass to another process.
    const common::Handle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
    if (!process || !runs_one_of_our_programs(process.get()) || !names_a_left_over_engine(name, pid)) return;
    if (name.kind == ConnectionKind::dr) engines().revert_system_proxy(nullptr);
    process_close_windows(pid);
    lumrel_msleep(kTimeToClose);
    process_kill(pid);
}

std::vector<std::string> pid_files_in_tmp_dir() {
    std::vector<std::string> paths;
    WIN32_FIND_DATAW entry;
    const common::FindHandle search(FindFirstFileW(windows_path(tmp_path("*.pid")).c_str(), &entry));
    for (bool more = static_cast<bool>(search); more; more = FindNextFileW(search.get(), &entry)) {
        const std::string name = common::to_utf8(entry.cFileName);
        if (name.ends_with(".pid")) paths.push_back(tmp_path(name));
    }
    return paths;
}

}  // namespace

const char* kind_name(ConnectionKind kind) {
    const auto index = static_cast<size_t>(kind);
    return index < kKindNames.size() ? kKindNames[index].data() : nullptr;
}

ConnectionKind kind_from_name(std::string_view name) {
    const auto* found = std::ranges::find(kKindNames, name);
    return found != kKindNames.end() ? static_cast<ConnectionKind>(found - kKindNames.begin())
                                     : ConnectionKind::unknown;
}

std::optional<std::string> config_pid_file_path(const lumrel_config& config) {
    if (config.kind == ConnectionKind::sirrow || config.kind == ConnectionKind::shadowsocks) {
        return tmp_path(kDrovelPidFile);
    }
    const char* const kind = kind_name(config.kind);
    const uint16_t port = config_first_accept_port(config);
    if (!kind || (port == 0 && config.kind != ConnectionKind::dns)) return std::nullopt;
    return tmp_path(common::format("%s%s.%d.pid", kPrefix, kind, port));
}

config_ptr config_lookup_by_pid_file(std::string_view path) {
    for (const config_ptr& config : all_configs()) {
        if (config_pid_file_path(*config) == path) return config;
    }
    return nullptr;
}

std::optional<pid_file_name> parse_pid_file_name(std::string_view path) {
    const std::string file_name = path_basename(path);
    if (file_name == kDrovelPidFile) return pid_file_name{ConnectionKind::sirrow, 0};

    std::string_view rest = file_name;
    if (!common::consume(rest, kPrefix)) return std::nullopt;
    const std::vector<std::string_view> parts = common::split(rest, '.');
    if (parts.size() < 3 || parts.back() != "pid") return std::nullopt;
    return pid_file_name{kind_from_name(parts[0]), common::parse_integer<uint16_t>(parts[1]).value_or(0)};
}

std::optional<DWORD> read_pid_file(const std::string& path) {
    if (path.empty()) return std::nullopt;
    const std::optional<std::string> text = read_saved_state(path);
    if (!text) {
        lumrel_log(kVerbose, "Unable to open pid file '%s' to extract pid", path.c_str());
        return std::nullopt;
    }
    const std::string_view first_line = std::string_view(*text).substr(0, text->find('\n'));
    const DWORD pid = common::parse_integer<DWORD>(common::trim(first_line)).value_or(0);
    return pid_is_running(pid) ? pid : 0;
}

bool cleanup_pid_file(const std::string& path) {
    lumrel_log(kVerbose, "cleaning up pidfile %s", path.c_str());
    const std::optional<pid_file_name> name = parse_pid_file_name(path);
    const std::optional<DWORD> pid = name ? read_pid_file(path) : std::nullopt;
    if (!pid) return false;
    if (*pid != 0) {
        // Without its management port nobody can tell whether that process is still OpenVPN.
        if (name->kind == ConnectionKind::openvpn && name->number == 0) return false;
        stop_left_over(*name, *pid);
    }
    lumrel_unlink(path);
    return true;
}

void clean_stale_pid_files() {
    for (const std::string& path : pid_files_in_tmp_dir()) {
        if (!config_lookup_by_pid_file(path)) cleanup_pid_file(path);
    }
    revert_saved_dns();
}

}  // namespace lumrel
