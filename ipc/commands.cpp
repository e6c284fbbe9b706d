#include "ipc/commands.h"

#include <algorithm>

#include "ipc/payloads.h"

namespace ipc {
namespace {

constexpr int kRefused = -1;
constexpr int kAnyText = -2;  // up to kMaxTextReply bytes

struct CommandRow {
    HelperCommand command;
    const char* name;
    int request_size;
    int reply_size;
};

constexpr CommandRow kCommands[] = {
    {HelperCommand::version, "VERSION", 0, sizeof(VersionReply)},
    {HelperCommand::add_config, "ADD_CONFIG", sizeof(AddConfigRequest), sizeof(ConfigName)},
    {HelperCommand::remove_config, "REMOVE_CONFIG", sizeof(ConfigName), 0},
    {HelperCommand::tell_ovpn, "TELL_OVPN", sizeof(Path), 0},
    {HelperCommand::start_config, "START_CONFIG", sizeof(ConfigName), 0},
    {HelperCommand::stop_config, "STOP_CONFIG", sizeof(ConfigName), 0},
    {HelperCommand::set_dns, "SET_DNS", sizeof(ConfigName), 0},
    {HelperCommand::revert_dns, "REVERT_DNS", sizeof(ConfigName), 0},
    {HelperCommand::exit, "EXIT", 0, 0},
    {HelperCommand::get_log, "GET_LOG", sizeof(ConfigName), kAnyText},
    {HelperCommand::get_transferred, "GET_TRANSFERRED", sizeof(ConfigName), sizeof(TransferredReply)},
    {HelperCommand::get_endpoint, "GET_ENDPOINT", sizeof(ConfigName), sizeof(Endpoint)},
    {HelperCommand::cancel_start, "CANCEL_START", sizeof(ConfigName), 0},
    {HelperCommand::set_tmp_dir, "SET_TMP_DIR", sizeof(Path), 0},
    {HelperCommand::set_proxy, "SET_PROXY", 1039, 0},
    {HelperCommand::set_max_con, "SET_MAX_CON", sizeof(uint32_t), 0},
    {HelperCommand::set_auth, "SET_AUTH", sizeof(SetAuthRequest), 0},
    {HelperCommand::tell_router, "TELL_ROUTER", 772, 8},
    {HelperCommand::config_router, "CONFIG_ROUTER", sizeof(ConfigName), 0},
    {HelperCommand::revert_router, "REVERT_ROUTER", 0, 0},
    {HelperCommand::router_status, "ROUTER_STATUS", 0, 4376},
    {HelperCommand::heartbeat_pulse, "HEARTBEAT_PULSE", kRefused, kRefused},
    {HelperCommand::ping_host, "PING_HOST", sizeof(PingRequest), sizeof(PingReply)},
    {HelperCommand::get_log_file, "GET_LOG_FILE", sizeof(ConfigName), sizeof(Path)},
    {HelperCommand::wait_conn_est, "WAIT_CONN_EST", sizeof(ConfigName), 0},
    {HelperCommand::set_log_path, "SET_LOG_PATH", sizeof(Path), 0},
    {HelperCommand::reset_dns, "RESET_DNS", sizeof(ConfigName), 0},
    {HelperCommand::tell_cfgproxy, "TELL_CFGPROXY", sizeof(Path), 0},
    {HelperCommand::set_log_level, "SET_LOG_LEVEL", sizeof(uint32_t), 0},
    {HelperCommand::tell_dr, "TELL_DR", sizeof(Path), 0},
    {HelperCommand::tell_haltmere, "TELL_HALTMERE", sizeof(Path), 0},
    {HelperCommand::start_haltmere, "START_HALTMERE", 0, 0},
    {HelperCommand::stop_haltmere, "STOP_HALTMERE", 0, 0},
    {HelperCommand::haltmere_active, "HALTMERE_ACTIVE", 0, sizeof(uint8_t)},
    {HelperCommand::tell_xray, "TELL_XRAY", sizeof(Path), 0},
    {HelperCommand::fetch_listening_address, "FETCH_LISTENING_ADDRESS", sizeof(ConfigName), kAnyText},
    {HelperCommand::clear_proxy, "CLEAR_PROXY", 0, 0},
    {HelperCommand::get_owner, "GET_OWNER", 0, sizeof(OwnerInfo)},
    {HelperCommand::enable_tcp_stats, "ENABLE_TCP_STATS", sizeof(uint32_t), sizeof(TcpStatsReply)},
    {HelperCommand::get_outbound_bytes, "GET_OUTBOUND_BYTES", sizeof(ConfigName), sizeof(OutboundBytesReply)},
    {HelperCommand::get_remotes, "GET_REMOTES", sizeof(ConfigName), sizeof(RemotesReply)},
};

CommandRow row_of(HelperCommand command) {
    const auto* row = std::ranges::find(kCommands, command, &CommandRow::command);
    return row != std::end(kCommands) ? *row : CommandRow{command, "UNKNOWN", kRefused, kRefused};
}

}  // namespace

const char* command_name(HelperCommand command) {
    return row_of(command).name;
}

const char* event_name(HelperEvent event) {
    switch (event) {
        case HelperEvent::reset_begin: return "RESET_BEGIN";
        case HelperEvent::reset_end: return "RESET_END";
        case HelperEvent::owner_changed: return "OWNER_CHANGED";
        case HelperEvent::service_stopping: return "SERVICE_STOPPING";
        case HelperEvent::config_state: return "CONFIG_STATE";
    }
    return "UNKNOWN";
}

int request_payload_size(HelperCommand command) {
    return row_of(command).request_size;
}

bool reply_payload_valid(HelperCommand command, size_t length) {
    const int size = row_of(command).reply_size;
    if (size == kAnyText) return length <= kMaxTextReply;
    return size != kRefused && length == static_cast<size_t>(size);
}

}  // namespace ipc
