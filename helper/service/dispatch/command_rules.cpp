#include "helper/service/dispatch/command_rules.h"

#include <algorithm>
#include <initializer_list>

namespace helper {
namespace {

using enum ipc::HelperCommand;

// Of the sixteen; the rest is enough for strangers to learn the version.
constexpr size_t kSlotsForVerifiedClients = 4;

bool is_among(ipc::HelperCommand command, std::initializer_list<ipc::HelperCommand> commands) {
    return std::ranges::find(commands, command) != commands.end();
}

}  // namespace

// The open commands are the ones listed, so that a new command is the owner's until someone decides otherwise.
bool command_is_gated(ipc::HelperCommand command) {
    return ipc::request_payload_size(command) >= 0 &&
           !is_among(command, {version, get_log, get_transferred, get_endpoint, router_status, get_log_file,
                               set_log_level, haltmere_active, fetch_listening_address, get_owner, enable_tcp_stats,
                               get_outbound_bytes, get_remotes});
}

LockClass command_lock_class(ipc::HelperCommand command) {
    if (is_among(command, {version, exit, cancel_start, heartbeat_pulse, get_owner, enable_tcp_stats})) {
        return LockClass::none;
    }
    return command == ping_host ? LockClass::ping : LockClass::library;
}

bool command_dirties_library(ipc::HelperCommand command) {
    return command_is_gated(command) && !is_among(command, {exit, cancel_start, ping_host, set_log_path});
}

bool peer_auth_required(bool peer_auth_enabled, ipc::HelperCommand command) {
    return peer_auth_enabled && command != version;
}

bool request_accepts_session(bool peer_auth_enabled, ipc::PeerAuthReason verdict, ipc::HelperCommand command) {
    return verdict == ipc::PeerAuthReason::none && (peer_auth_enabled || command != version);
}

bool connection_accepts_session(bool peer_auth_enabled, ipc::PeerAuthReason verdict) {
    return peer_auth_enabled && verdict == ipc::PeerAuthReason::none;
}

size_t slots_kept_for_accepted_clients(bool peer_auth_enabled) {
    return peer_auth_enabled ? kSlotsForVerifiedClients : 0;
}

}  // namespace helper
