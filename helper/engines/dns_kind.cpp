#include "helper/engines/dns_kind.h"

#include "common/text.h"
#include "helper/engines/engine.h"
#include "helper/engines/error.h"
#include "helper/engines/file/values.h"
#include "helper/service/library/pid_files.h"

namespace lumrel {
namespace {

void read_property(lumrel_config& config, std::string_view line) {
    const auto words = common::words(line);
    if (words.size() != 3 || words[0] != "dhcp-option") return;
    if (!apply_config_option("dhcp-option " + std::string(words[1]), words[2], config) || !is_host(words[2])) {
        give_up("Invalid dhcp-option");
    }
}

bool parse_config(lumrel_config& config) {
    return parse_connection_file(config, [&config](property_lines lines) {
        for_each_line(lines, [&config](std::string_view line) { read_property(config, line); });
        config.accepts.clear();
        config.flags.clear(config_flag::tun_mode);
    });
}

bool start(lumrel_config& config) {
    const auto pid_file = config_pid_file_path(config);
    if (!pid_file || !lumrel_write_file(*pid_file, std::to_string(GetCurrentProcessId()), file_readers::all_users)) {
        return false;
    }
    config_mark_running(config);
    return true;
}

bool stop(lumrel_config& config) {
    if (!config_is_running(config)) return false;
    config_reset_instance(config);
    return true;
}

std::optional<std::string> no_log(lumrel_config& /*config*/, size_t /*max_length*/) {
    return "";
}

}  // namespace

config_ops dns_ops() {
    return {
        .cancel_start = config_request_cancel,
        .parse_config = parse_config,
        .fetch_listening_address = [](lumrel_config&, size_t) { return std::optional<std::string>("{}"); },
        .get_log = no_log,
        .get_log_file = no_log,
        .start = start,
        .stop = stop,
        .terminate = [](lumrel_config&) { return true; },
        .get_transferred = [](lumrel_config&) { return std::optional(ipc::TransferredReply()); },
        .wait_connected = [](lumrel_config& config) { return config_is_running(config); },
    };
}

}  // namespace lumrel
