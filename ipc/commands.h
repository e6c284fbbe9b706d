// The helper protocol's commands and events, their names and the payload sizes they allow.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ipc {

enum class HelperCommand : uint8_t {
    version = 1,
    add_config = 3,
    remove_config = 4,
    tell_ovpn = 7,
    start_config = 9,
    stop_config = 10,
    set_dns = 11,
    revert_dns = 12,
    exit = 14,
    get_log = 15,
    get_transferred = 16,
    get_endpoint = 17,
    cancel_start = 18,
    set_tmp_dir = 19,
    set_proxy = 20,
    set_max_con = 21,
    set_auth = 22,
    tell_router = 23,
    config_router = 24,
    revert_router = 25,
    router_status = 26,
    heartbeat_pulse = 27,
    ping_host = 28,
    get_log_file = 29,
    wait_conn_est = 30,
    set_log_path = 31,
    reset_dns = 33,
    tell_cfgproxy = 35,
    set_log_level = 36,
    tell_dr = 37,
    tell_haltmere = 38,
    start_haltmere = 39,
    stop_haltmere = 40,
    haltmere_active = 41,
    tell_xray = 42,
    fetch_listening_address = 43,
    clear_proxy = 44,
    get_owner = 45,
    enable_tcp_stats = 46,
    get_outbound_bytes = 47,
    get_remotes = 48,
};

enum class HelperEvent : uint8_t {
    reset_begin = 1,    // ResetReason
    reset_end = 2,      // uint32_t: the reset's duration in milliseconds
    owner_changed = 3,  // OwnerInfo
    service_stopping = 4,
    config_state = 5,  // never sent
};

// "ADD_CONFIG", "RESET_BEGIN" and so on; "UNKNOWN" for a code without a name.
const char* command_name(HelperCommand command);
const char* event_name(HelperEvent event);

// The exact size of the command's request; -1 when every request of that code is refused.
int request_payload_size(HelperCommand command);

// Whether an OK reply to the command may carry that many bytes.
bool reply_payload_valid(HelperCommand command, size_t length);

}  // namespace ipc
