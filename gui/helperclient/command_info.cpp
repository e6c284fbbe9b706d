#include "gui/helperclient/command_info.h"

#include <algorithm>

using ipc::HelperCommand;
using namespace std::chrono_literals;

namespace {

constexpr unsigned kCancelOnTimeout = 1;
constexpr unsigned kWaitThroughReset = 2;
constexpr unsigned kLibraryFree = 4;  // the helper answers it without its library lock

struct Row {
    HelperCommand command;
    std::chrono::seconds timeout;
    unsigned flags = 0;
};

constexpr Row kCommands[] = {
    {HelperCommand::version, 5s, kLibraryFree},
    {HelperCommand::get_owner, 5s, kWaitThroughReset | kLibraryFree},
    {HelperCommand::haltmere_active, 5s, kWaitThroughReset},
    {HelperCommand::get_log, 5s, kWaitThroughReset},
    {HelperCommand::get_log_file, 5s, kWaitThroughReset},
    {HelperCommand::get_endpoint, 5s, kWaitThroughReset},
    {HelperCommand::get_remotes, 5s, kWaitThroughReset},
    {HelperCommand::fetch_listening_address, 5s, kWaitThroughReset},
    {HelperCommand::get_transferred, 5s},
    {HelperCommand::set_log_path, 120s, kCancelOnTimeout | kWaitThroughReset},
    {HelperCommand::set_log_level, 20s, kWaitThroughReset},
    {HelperCommand::set_max_con, 20s, kWaitThroughReset},
    {HelperCommand::set_tmp_dir, 20s, kWaitThroughReset},
    {HelperCommand::set_auth, 20s, kWaitThroughReset},
    {HelperCommand::tell_cfgproxy, 20s, kWaitThroughReset},
    {HelperCommand::tell_ovpn, 20s, kWaitThroughReset},
    {HelperCommand::tell_dr, 20s, kWaitThroughReset},
    {HelperCommand::tell_xray, 20s, kWaitThroughReset},
    {HelperCommand::tell_haltmere, 20s, kWaitThroughReset},
    {HelperCommand::add_config, 30s, kWaitThroughReset},
    {HelperCommand::start_config, 90s, kCancelOnTimeout | kWaitThroughReset},
    {HelperCommand::wait_conn_est, 90s, kCancelOnTimeout},
    {HelperCommand::stop_config, 90s, kWaitThroughReset},
    {HelperCommand::remove_config, 30s, kWaitThroughReset},
    {HelperCommand::revert_dns, 30s, kWaitThroughReset},
    {HelperCommand::set_dns, 30s, kWaitThroughReset},
    {HelperCommand::start_haltmere, 30s, kWaitThroughReset},
    {HelperCommand::stop_haltmere, 30s, kWaitThroughReset},
    {HelperCommand::cancel_start, 10s, kLibraryFree},
    {HelperCommand::exit, 10s, kLibraryFree},
    {HelperCommand::ping_host, 10s, kCancelOnTimeout | kLibraryFree},
    {HelperCommand::enable_tcp_stats, 5s, kLibraryFree},
    {HelperCommand::get_outbound_bytes, 5s},
    {HelperCommand::reset_dns, 30s, kWaitThroughReset},
    {HelperCommand::set_proxy, 20s, kWaitThroughReset},
    {HelperCommand::clear_proxy, 30s, kWaitThroughReset},
    {HelperCommand::tell_router, 60s, kWaitThroughReset},
    {HelperCommand::config_router, 60s, kWaitThroughReset},
    {HelperCommand::revert_router, 60s, kWaitThroughReset},
    {HelperCommand::router_status, 20s, kWaitThroughReset},
};

constexpr HelperCommandInfo kUnknownCommand = {"COMMAND", 20s, false, false, true};

}  // namespace

HelperCommandInfo command_info(HelperCommand command) {
    const Row* row = std::ranges::find(kCommands, command, &Row::command);
    if (row == std::end(kCommands)) return kUnknownCommand;
    return {.name = ipc::command_name(command),
            .timeout = row->timeout,
            .cancel_on_timeout = (row->flags & kCancelOnTimeout) != 0,
            .wait_through_reset = (row->flags & kWaitThroughReset) != 0,
            .holds_library = (row->flags & kLibraryFree) == 0};
}
