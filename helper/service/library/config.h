// One connection configuration, and the table of operations through which its kind acts on it.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "common/socket.h"
#include "helper/service/library/config_contents.h"
#include "helper/service/library/files.h"
#include "helper/service/library/process.h"
#include "ipc/payloads.h"

namespace lumrel {

using ipc::ConnectionKind;

struct lumrel_config;

// A slot that a kind leaves out does nothing, or fails.
struct config_ops {
    using action = void (*)(lumrel_config&);
    using attempt = bool (*)(lumrel_config&);
    using text_query = std::optional<std::string> (*)(lumrel_config&, size_t max_length);

    static void do_nothing(lumrel_config&) {}
    static bool fail(lumrel_config&) { return false; }
    static std::optional<std::string> no_text(lumrel_config&, size_t) { return std::nullopt; }
    static std::optional<ipc::TransferredReply> no_counts(lumrel_config&) { return std::nullopt; }
    static bool no_proxy(lumrel_config&, proxy_kind) { return false; }

    action cancel_start = do_nothing;  // runs beside the other operations: it may touch only the flags
    action clear_instance = do_nothing;
    attempt parse_config = fail;  // reads `file_text` and ends with config_claim_name
    text_query fetch_listening_address = no_text;
    text_query get_log = no_text;
    text_query get_log_file = no_text;
    attempt start = fail;
    attempt stop = fail;
    attempt terminate = fail;
    std::optional<ipc::TransferredReply> (*get_transferred)(lumrel_config&) = no_counts;
    bool (*check_proxy_support)(lumrel_config&, proxy_kind) = no_proxy;
    attempt wait_connected = fail;
};

// What a kind keeps for itself, in `lumrel_config::state`.
struct kind_state {
    virtual ~kind_state() = default;
};

struct lumrel_config : config_contents {
    ConnectionKind kind = ConnectionKind::unknown;
    config_ops ops;
    std::unique_ptr<kind_state> state;

    std::string path;                  // of the connection file, with forward slashes
    std::string file_text;             // its bytes, read once, with the caller's rights
    user_rights caller = lumrel_open;  // of the client that added it: read the files that it names through these
    session_user user;

    common::Socket management_socket;
    std::string management_password;
    std::string auth_user;
    std::string auth_password;

    std::string tunnel_interface;  // these three are reported on a router only
    std::string tunnel_address;
    std::string tunnel_peer;
    std::string endpoint;  // the server that the running engine reported
    uint64_t bytes_in = 0;
    uint64_t bytes_out = 0;
    std::string failure_text;  // GET_LOG hands it out once

    DWORD engine_pid = 0;
    common::Handle engine_process;
    bool engine_exit_noted = false;

    bool system_dns_changed = false;  // guarded by the DNS lock

    ~lumrel_config();
};

// A record with its kind's operations, in no database.
std::shared_ptr<lumrel_config> config_new(ConnectionKind kind);

void config_mark_running(lumrel_config& config);
bool config_is_running(const lumrel_config& config);
bool config_is_cancelled(const lumrel_config& config);

// The cancel_start of every kind.
void config_request_cancel(lumrel_config& config);

// For the kinds, once the engine has stopped: forgets the process, the pid file, the credentials and the like.
void config_reset_instance(lumrel_config& config);

void config_release_user_token(lumrel_config& config);

// Takes the process handle over from the record, whose pipe stays there.
void config_track_process(lumrel_config& config, lumrel_process& process);
void config_forget_process(lumrel_config& config);

// An engine that was never started counts as alive.
bool config_engine_alive(lumrel_config& config);

// The tracked process, else the living one that the pid file names.
std::optional<DWORD> config_engine_pid(const lumrel_config& config);

}  // namespace lumrel
