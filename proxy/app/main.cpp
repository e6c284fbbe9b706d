#include "proxy/app/main.h"

#include "common/utf.h"
#include "proxy/app/command_line.h"
#include "proxy/app/runtime.h"
#include "proxy/inbound/front_end.h"
#include "proxy/platform/platform.h"

namespace drovel {
namespace {

bool complain(const std::string& text) {
    write_standard_error(text + "\n");
    return false;
}

bool enter_working_folder(const CommandLine& line) {
    if (!line.working_folder) return true;
    const std::string folder = common::to_utf8(*line.working_folder);
    return change_folder(folder) || complain("Could not change working directory to " + folder);
}

bool read_config_file(const CommandLine& line, std::optional<std::string>& text) {
    if (line.config_from_stdin) return true;
    const File file = line.config_file ? file_open(common::to_utf8(*line.config_file), FileMode::read) : File();
    if (!file) {
        complain(line.config_file ? "Failed to read config file" : "No configuration file provided");
        print_usage();
        return false;
    }
    text = file_read_all(file);
    return text || complain("Failed to get config contents");
}

bool convert_path(const std::optional<std::wstring>& wide, std::optional<std::string>& path, const char* name) {
    if (!wide) return true;
    path = common::to_utf8(*wide);
    return common::to_wide(*path) == *wide || log_failure("Failed to convert %s arg", name);
}

bool store_settings(const CommandLine& line) {
    log_level = line.level;
    settings.allow_external = line.allow_external;
    settings.timestamps = line.timestamps;
    settings.session_counters = line.session_counters;
    return convert_path(line.log_file, settings.log_path, "log") &&
           convert_path(line.pid_file, settings.pid_path, "pid") &&
           convert_path(line.www_folder, settings.www_path, "www");
}

bool global_init() {
    if (!platform_init()) return false;
    interface_addresses = adapter_address_list();
    if (interface_addresses.empty()) return log_failure("Cannot find network interface addresses");
    return tls_init();
}

// A pid file that this run did not get to write is a stale one.
void global_cleanup() {
    tls_cleanup();
    platform_cleanup();
    report_pool_leaks();
    close_log_file();
    if (settings.pid_path) file_delete(*settings.pid_path);
}

}  // namespace

int drovel_main(std::span<const std::wstring> arguments) {
    const auto line = parse_command_line(arguments);
    std::optional<std::string> config_text;
    if (!line || !enter_working_folder(*line) || !read_config_file(*line, config_text) || !store_settings(*line))
        return 1;

    const bool ran =
        global_init() && (config_text ? run_with_config_text(std::move(*config_text)) : run_with_config_stdin());
    global_cleanup();
    return ran ? 0 : 1;
}

}  // namespace drovel
