#include "helper/service/dispatch/handlers.h"

#include "common/crash_handler.h"
#include "common/text.h"
#include "helper/service/auth/client_process.h"
#include "helper/service/dispatch/user_token.h"
#include "helper/service/library/database.h"
#include "helper/service/library/dns.h"
#include "helper/service/library/host_ping.h"
#include "helper/service/library/killswitch.h"
#include "helper/service/library/library.h"
#include "helper/service/library/operations.h"
#include "helper/service/library/paths.h"
#include "helper/service/log.h"
#include "helper/service/tcp_stats/windows_connections.h"

namespace helper {
namespace {

using namespace lumrel;
using ipc::HelperCommand;
using ipc::HelperStatus;

template <typename Payload>
Payload payload_of(const Request& request) {
    return ipc::decode_payload<Payload>(request.payload).value();
}

std::string name_in(const Request& request) {
    return payload_of<ipc::ConfigName>(request).text();
}

std::string path_in(const Request& request) {
    return payload_of<ipc::Path>(request).text();
}

Reply ok_if(bool succeeded) {
    return {succeeded ? HelperStatus::ok : HelperStatus::error};
}

template <typename Payload>
Reply ok_with(const Payload& payload) {
    return {HelperStatus::ok, ipc::encode_payload(payload)};
}

template <typename Payload>
Reply ok_with(const std::optional<Payload>& payload) {
    return payload ? ok_with(*payload) : Reply();
}

template <auto operation>
Reply handle_plain(const Request&) {
    return ok_if(operation());
}

template <auto operation>
Reply handle_named(const Request& request) {
    return ok_if(operation(name_in(request)));
}

template <auto query, typename Field>
Reply handle_text_field(const Request& request) {
    const std::optional<std::string> text = query(name_in(request), sizeof(Field));
    return text ? ok_with(Field(*text)) : Reply();
}

template <auto query>
Reply handle_text_reply(const Request& request) {
    const std::string text = query(name_in(request), ipc::kMaxTextReply).value_or("");
    return text.empty() ? Reply() : Reply{HelperStatus::ok, {text.begin(), text.end()}};
}

template <auto verify>
Reply handle_tell_path(const Request& request) {
    const std::string path = path_in(request);
    if (const char* refusal = request.auth.image_verdict(path)) {
        log("session %u: %s refused for '%s': %s", request.session.number(), ipc::command_name(request.command),
            path.c_str(), refusal);
        return {HelperStatus::bad_request};
    }
    return ok_if(verify(path));
}

Reply handle_version(const Request&) {
    return ok_with(ipc::kHelperVersion);
}

Reply handle_get_owner(const Request& request) {
    return ok_with(request.library.get_owner_info(request.session));
}

Reply handle_exit(const Request& request) {
    request.library.owner_exits();
    return {HelperStatus::ok};
}

Reply handle_set_log_path(const Request& request) {
    const ClientIdentity& client = request.session.client();
    if (!request.library.claim(request.session)) return {HelperStatus::resetting};
    if (!request.library.open_log_file(path_in(request), client_rights(client))) return {};
    request.auth.log_peer_auth_policy();
    log("session %u (pid %u, logon session %u) owns the library", request.session.number(), client.pid,
        client.logon_session);
    return {HelperStatus::ok};
}

Reply handle_set_log_level(const Request& request) {
    return ok_if(lumrel_set_log_level(payload_of<uint32_t>(request)));
}

Reply handle_set_max_con(const Request& request) {
    lumrel_set_max_connections(payload_of<uint32_t>(request));
    return {HelperStatus::ok};
}

// The GUI looks for the service's dump in the folder above the working folder. faultsnap writes it as the service, so
// that folder must pass the working folder's test for this client, or there is no dump.
void set_dump_path_above(const std::string& folder, const user_rights& caller) {
    const std::string above = path_dirname(folder);
    if (const char* fault = client_folder_fault(above, caller)) {
        log("SET_TMP_DIR: crash dump folder '%s' %s; no crash dump will be written", above.c_str(), fault);
        CCrashHandler::set_dump_path(L"");
        return;
    }
    const std::string path = common::replace_all(above, "/", "\\") + "\\com.zembric.lumrelhelper.crash.dmp";
    const std::optional<std::wstring> wide = utf8_to_wide(path);
    if (wide && CCrashHandler::set_dump_path(*wide)) return;
    log("SET_TMP_DIR: crash dump path '%s' %s; keeping the previous one", path.c_str(),
        wide ? "is too long" : "is not valid UTF-8");
}

Reply handle_set_tmp_dir(const Request& request) {
    const ClientIdentity& client = request.session.client();
    const user_rights caller = client_rights(client);
    if (!lumrel_set_tmp_dir(path_in(request), caller)) return {};
    if (session_user user; query_user_token(client, user.token)) {
        engines().revert_orphaned_system_proxy(user);
    }
    set_dump_path_above(tmp_dir(), caller);
    return {HelperStatus::ok};
}

Reply handle_add_config(const Request& request) {
    const ClientIdentity& client = request.session.client();
    common::Handle token;
    if (!query_user_token(client, token)) {
        log("ADD_CONFIG: no user token for logon session %u (%lu)", client.logon_session, GetLastError());
        return {};
    }
    const auto wanted = payload_of<ipc::AddConfigRequest>(request);
    const config_ptr config = lumrel_add_config(wanted.path.text(), wanted.kind, client_rights(client));
    if (!config) return {};
    lumrel_set_user_token(config->name, std::move(token));
    return ok_with(ipc::ConfigName(config->name));
}

Reply handle_set_auth(const Request& request) {
    auto auth = payload_of<ipc::SetAuthRequest>(request);
    const bool stored = lumrel_set_auth(auth.name.view(), auth.user.view(), auth.password.view());
    SecureZeroMemory(&auth, sizeof auth);
    return ok_if(stored);
}

Reply handle_get_transferred(const Request& request) {
    return ok_with(lumrel_get_transferred(name_in(request)));
}

Reply handle_get_remotes(const Request& request) {
    using List = decltype(ipc::RemotesReply::list);
    const std::optional<remote_list> remotes = lumrel_get_remotes(name_in(request), sizeof(List));
    return remotes ? ok_with(ipc::RemotesReply{remotes->total, remotes->listed, List(remotes->text)}) : Reply();
}

Reply handle_get_outbound_bytes(const Request& request) {
    const std::optional<outbound_rows> rows = lumrel_get_outbound_stats(name_in(request));
    if (!rows) return {};
    ipc::OutboundBytesReply table{.count = static_cast<uint32_t>(std::min(rows->size(), ipc::kMaxOutboundRows))};
    for (uint32_t row = 0; row < table.count; ++row) table.rows[row] = (*rows)[row];
    return ok_with(table);
}

Reply handle_haltmere_active(const Request&) {
    return ok_with(uint8_t{lumrel_killswitch_active()});
}

Reply handle_ping_host(const Request& request) {
    return ok_with(ping_host(payload_of<ipc::PingRequest>(request), request.library.caller_is_owner(request.session)));
}

Reply handle_enable_tcp_stats(const Request& request) {
    const ClientIdentity& client = request.session.client();
    if (!client.known) {
        log("session %u: ENABLE_TCP_STATS refused: the caller's logon session is not known", request.session.number());
        return {};
    }
    static TcpStatsReport report;
    WindowsConnections connections(request.auth.get_peer_identity().install_folder);
    return ok_with(
        enable_tcp_stats({payload_of<uint32_t>(request), client, request.library.owner()}, connections, report));
}

struct HandlerRow {
    HelperCommand command;
    Reply (*handler)(const Request&);
};

constexpr HandlerRow command_handler_table[] = {
    {HelperCommand::add_config, handle_add_config},
    {HelperCommand::cancel_start, handle_named<lumrel_cancel_start>},
    {HelperCommand::exit, handle_exit},
    {HelperCommand::get_endpoint, handle_text_field<lumrel_get_endpoint, ipc::Endpoint>},
    {HelperCommand::get_remotes, handle_get_remotes},
    {HelperCommand::get_log, handle_text_reply<lumrel_get_log>},
    {HelperCommand::get_log_file, handle_text_field<lumrel_get_log_file, ipc::Path>},
    {HelperCommand::get_transferred, handle_get_transferred},
    {HelperCommand::remove_config, handle_named<lumrel_remove_config>},
    {HelperCommand::revert_dns, handle_named<lumrel_revert_dns>},
    {HelperCommand::set_auth, handle_set_auth},
    {HelperCommand::set_dns, handle_named<lumrel_set_dns>},
    {HelperCommand::set_log_level, handle_set_log_level},
    {HelperCommand::set_log_path, handle_set_log_path},
    {HelperCommand::set_max_con, handle_set_max_con},
    {HelperCommand::set_tmp_dir, handle_set_tmp_dir},
    {HelperCommand::start_config, handle_named<lumrel_start_config>},
    {HelperCommand::stop_config, handle_named<lumrel_stop_config>},
    {HelperCommand::tell_cfgproxy, handle_tell_path<lumrel_verify_cfgproxy>},
    {HelperCommand::tell_ovpn, handle_tell_path<lumrel_verify_openvpn>},
    {HelperCommand::tell_dr, handle_tell_path<lumrel_verify_drovel>},
    {HelperCommand::tell_xray, handle_tell_path<lumrel_verify_xray>},
    {HelperCommand::ping_host, handle_ping_host},
    {HelperCommand::version, handle_version},
    {HelperCommand::wait_conn_est, handle_named<lumrel_wait_connected>},
    {HelperCommand::tell_haltmere, handle_tell_path<lumrel_verify_haltmere>},
    {HelperCommand::start_haltmere, handle_plain<lumrel_start_killswitch>},
    {HelperCommand::stop_haltmere, handle_plain<lumrel_stop_killswitch>},
    {HelperCommand::haltmere_active, handle_haltmere_active},
    {HelperCommand::fetch_listening_address, handle_text_reply<lumrel_fetch_listening_address>},
    {HelperCommand::get_owner, handle_get_owner},
    {HelperCommand::enable_tcp_stats, handle_enable_tcp_stats},
    {HelperCommand::get_outbound_bytes, handle_get_outbound_bytes},
};

}  // namespace

Reply run_handler(const Request& request) {
    const auto* const row = std::ranges::find(command_handler_table, request.command, &HandlerRow::command);
    return row != std::end(command_handler_table) ? row->handler(request) : Reply{HelperStatus::bad_request};
}

}  // namespace helper
