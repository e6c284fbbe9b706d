// HelperApp: each command's request payload, and the reading of its reply.
#include <algorithm>

#include "common/program_path.h"
#include "common/scope_exit.h"
#include "common/text.h"
#include "common/win32.h"
#include "gui/helperclient/helper_app.h"
#include "gui/helperclient/program_names.h"
#include "gui/runtime/folders.h"
#include "gui/runtime/logger.h"
#include "gui/runtime/text.h"

using ipc::HelperCommand;
using ipc::HelperStatus;

namespace {

constexpr bool kInitializeFirst = true;
constexpr bool kWithoutInitializing = false;

// A cut path would name another file, and a cut password would fail with no hint why.
template <size_t Size>
bool fill(ipc::TextField<Size>& field, std::string_view text, HelperCommand command, const wchar_t* what) {
    if (text.size() > field.kMaxLength) {
        Logger::print(L"%S: the %s is longer than %u bytes; not sent", ipc::command_name(command), what,
                      static_cast<unsigned>(field.kMaxLength));
        return false;
    }
    text.copy(field.bytes.data(), text.size());
    return true;
}

template <ipc::Payload Reply>
std::optional<Reply> reply_of(const TransactResult& result) {
    return result.ok() ? ipc::decode_payload<Reply>(result.payload) : std::nullopt;
}

template <typename Field>
std::string field_text_of(const TransactResult& result) {
    return reply_of<Field>(result).value_or(Field{}).text();
}

std::string_view until_nul(std::string_view text) {
    return text.substr(0, text.find('\0'));
}

OutboundBytes read_row(const ipc::OutboundRow row) {
    const auto whole_text = [](const auto& field) {
        return std::string(until_nul({field.bytes.data(), field.bytes.size()}));
    };
    return {whole_text(row.name), whole_text(row.tag), row.bytes_in, row.bytes_out};
}

// A helper answers BAD_REQUEST to a command that is newer than itself.
HelperQueryResult judge_query(const TransactResult& result, HelperCommand command, std::atomic<bool>& noted,
                              const wchar_t* consequence) {
    if (result.ok()) return HelperQueryResult::done;
    if (!result.replied(HelperStatus::bad_request)) return HelperQueryResult::failed;
    if (!noted.exchange(true)) {
        Logger::print(L"%S: the VPN helper does not know the command (an older helper)%s", ipc::command_name(command),
                      consequence);
    }
    return HelperQueryResult::older_helper;
}

}  // namespace

TransactResult HelperApp::request_for(const std::string& name, HelperCommand command, bool initialize_first) {
    ipc::ConfigName payload;
    if (!fill(payload, name, command, L"configuration name")) return {TransactOutcome::payload_too_large};
    return request(command, ipc::bytes_of(payload), initialize_first);
}

TransactResult HelperApp::request_with_path(const std::wstring& path, HelperCommand command, bool initialize_first) {
    ipc::Path payload;
    if (!fill(payload, wstring_to_utf8(path), command, L"path")) return {TransactOutcome::payload_too_large};
    return request(command, ipc::bytes_of(payload), initialize_first);
}

bool HelperApp::get_owner() {
    const auto owner = reply_of<ipc::OwnerInfo>(request(HelperCommand::get_owner, {}, kWithoutInitializing));
    return owner && is_other_user(*owner);
}

HelperApp::LogPathResult HelperApp::set_log_path(const std::wstring& path, HelperStatus& status) {
    const TransactResult result = request_with_path(path, HelperCommand::set_log_path, kWithoutInitializing);
    status = result.status;
    if (!result.replied() || status == HelperStatus::resetting) return LogPathResult::no_answer;
    return result.ok() ? LogPathResult::accepted : LogPathResult::refused;
}

bool HelperApp::set_log_level(HelperLogLevel level) {
    return request(HelperCommand::set_log_level, ipc::bytes_of(level), kInitializeFirst).ok();
}

bool HelperApp::send_log_level(HelperLogLevel level) {
    return request(HelperCommand::set_log_level, ipc::bytes_of(level), kWithoutInitializing).ok();
}

bool HelperApp::set_tmp_dir(const std::wstring& path) {
    return request_with_path(path, HelperCommand::set_tmp_dir, kWithoutInitializing).ok();
}

bool HelperApp::set_max_con(uint32_t count) {
    return request(HelperCommand::set_max_con, ipc::bytes_of(count), kWithoutInitializing).ok();
}

bool HelperApp::tell_executable(HelperCommand command, const std::wstring& file_name, bool initialize_first) {
    return request_with_path(get_exe_folder() + file_name, command, initialize_first).ok();
}

bool HelperApp::tell_ovpn() {
    return tell_executable(HelperCommand::tell_ovpn, kTunshimProgram, kInitializeFirst);
}

bool HelperApp::tell_dr() {
    return tell_executable(HelperCommand::tell_dr, kDrovelProgram, kInitializeFirst);
}

bool HelperApp::tell_xray() {
    return tell_executable(HelperCommand::tell_xray, kXrayProgram, kInitializeFirst);
}

bool HelperApp::tell_cfgproxy() {
    const std::wstring program = common::program_path();
    if (program.empty() || program.size() >= MAX_PATH) return false;
    return tell_executable(HelperCommand::tell_cfgproxy, split_path(program).file_name, kInitializeFirst);
}

std::string HelperApp::add_config(const std::wstring& path, ipc::ConnectionKind kind) {
    constexpr auto kCommand = HelperCommand::add_config;
    ipc::AddConfigRequest payload{.kind = kind};
    if (!fill(payload.path, wstring_to_utf8(path), kCommand, L"path")) return {};
    return field_text_of<ipc::ConfigName>(request(kCommand, ipc::bytes_of(payload), kInitializeFirst));
}

bool HelperApp::set_auth(const std::string& name, const std::string& user, const std::string& password) {
    constexpr auto kCommand = HelperCommand::set_auth;
    ipc::SetAuthRequest payload;
    const common::ScopeExit wipe([&] { SecureZeroMemory(&payload, sizeof payload); });
    return fill(payload.name, name, kCommand, L"configuration name") &&
           fill(payload.user, user, kCommand, L"user name") &&
           fill(payload.password, password, kCommand, L"password") &&
           request(kCommand, ipc::bytes_of(payload), kInitializeFirst).ok();
}

bool HelperApp::start_config(const std::string& name) {
    return request_for(name, HelperCommand::start_config).ok();
}

bool HelperApp::cancel_start(const std::string& name) {
    return request_for(name, HelperCommand::cancel_start, kWithoutInitializing).ok();
}

bool HelperApp::wait_conn_est(const std::string& name) {
    return request_for(name, HelperCommand::wait_conn_est).ok();
}

bool HelperApp::set_dns(const std::string& name) {
    return request_for(name, HelperCommand::set_dns).ok();
}

bool HelperApp::revert_dns(const std::string& name) {
    return request_for(name, HelperCommand::revert_dns).ok();
}

bool HelperApp::stop_config(const std::string& name) {
    return request_for(name, HelperCommand::stop_config).ok();
}

bool HelperApp::remove_config(const std::string& name) {
    return request_for(name, HelperCommand::remove_config).ok();
}

std::wstring HelperApp::get_log(const std::string& name) {
    const TransactResult result = request_for(name, HelperCommand::get_log);
    return result.ok() ? utf8_to_wstring(until_nul(common::as_text(result.payload))) : L"";
}

std::wstring HelperApp::get_log_file(const std::string& name) {
    return utf8_to_wstring(field_text_of<ipc::Path>(request_for(name, HelperCommand::get_log_file)));
}

std::wstring HelperApp::get_endpoint(const std::string& name) {
    return utf8_to_wstring(field_text_of<ipc::Endpoint>(request_for(name, HelperCommand::get_endpoint)));
}

RemoteList HelperApp::get_remotes(const std::string& name) {
    constexpr auto kCommand = HelperCommand::get_remotes;
    const TransactResult result = request_for(name, kCommand);
    const HelperQueryResult verdict =
        judge_query(result, kCommand, noted_no_remotes_, L"; asking for GET_ENDPOINT's 255 characters");
    if (verdict == HelperQueryResult::older_helper) return remotes_from_endpoint(name);

    const auto remotes = reply_of<ipc::RemotesReply>(result);
    if (!remotes) return {};
    return {utf8_to_wstring(remotes->list.view()), remotes->listed >= remotes->total};
}

RemoteList HelperApp::remotes_from_endpoint(const std::string& name) {
    const std::wstring text = get_endpoint(name);
    if (text.size() < ipc::Endpoint::kMaxLength) return {text};

    // The field is full, so its last entry may be cut short.
    const size_t last_comma = text.rfind(L',');
    return {.text = text.substr(0, last_comma == text.npos ? 0 : last_comma), .complete = false};
}

HelperQueryResult HelperApp::get_outbound_bytes(const std::string& name, std::vector<OutboundBytes>& rows) {
    constexpr auto kCommand = HelperCommand::get_outbound_bytes;
    rows.clear();
    const TransactResult result = request_for(name, kCommand);
    if (const auto table = reply_of<ipc::OutboundBytesReply>(result)) {
        const size_t count = std::min(size_t{table->count}, ipc::kMaxOutboundRows);
        for (size_t index = 0; index < count; ++index) rows.push_back(read_row(table->rows[index]));
    }
    return judge_query(result, kCommand, noted_no_outbound_bytes_, L"");
}

std::optional<TransferredBytes> HelperApp::get_transferred(const std::string& name) {
    if (!initialized_) {
        request_probe();
        Logger::print(L"could not fetch network IO: no helper app");
        return TransferredBytes{.valid = false};
    }
    const TransactResult result = request_for(name, HelperCommand::get_transferred, kWithoutInitializing);
    if (!result.replied()) {
        Logger::print(L"could not fetch network IO: communication error with helper app");
        return TransferredBytes{.valid = false};
    }
    const auto counters = reply_of<ipc::TransferredReply>(result);
    if (!counters) {
        Logger::print(L"network IO unavailable: the connection's engine process is gone");
        return std::nullopt;
    }
    return TransferredBytes{true, counters->bytes_in, counters->bytes_out};
}

std::optional<std::vector<ListeningAddress>> HelperApp::fetch_listening_address(const std::string& name) {
    if (!initialized_) {
        request_probe();
        Logger::print(L"could not fetch listening addresses: no helper app");
        return std::nullopt;
    }
    const TransactResult result = request_for(name, HelperCommand::fetch_listening_address, kWithoutInitializing);
    if (!result.ok()) return std::nullopt;
    return parse_listening_addresses(until_nul(common::as_text(result.payload)));
}

std::optional<ipc::PingReply> HelperApp::ping_host(const std::string& host, uint16_t port, const std::string& gateway) {
    constexpr auto kCommand = HelperCommand::ping_host;
    ipc::PingRequest payload{.port = port};
    if (!fill(payload.host, host, kCommand, L"host") || !fill(payload.gateway, gateway, kCommand, L"gateway")) {
        return std::nullopt;
    }
    return reply_of<ipc::PingReply>(request(kCommand, ipc::bytes_of(payload), kInitializeFirst));
}

HelperQueryResult HelperApp::enable_tcp_stats(uint32_t flags, ipc::TcpStatsReply& counts) {
    constexpr auto kCommand = HelperCommand::enable_tcp_stats;
    const TransactResult result = request(kCommand, ipc::bytes_of(flags), kInitializeFirst);
    counts = reply_of<ipc::TcpStatsReply>(result).value_or(counts);
    return judge_query(result, kCommand, noted_no_tcp_stats_, L"; TCP statistics stay off");
}

bool HelperApp::start_haltmere() {
    const uint32_t wishes_ended = haltmere_wishes_ended();
    const TransactResult result = request(HelperCommand::start_haltmere, {}, kInitializeFirst);
    if (result.ok()) want_haltmere(wishes_ended);
    if (result.replied()) set_haltmere_state(result.ok() ? HaltmereState::active : HaltmereState::inactive);
    return result.ok();
}

bool HelperApp::stop_haltmere() {
    end_haltmere_wish();
    const bool stopped = request(HelperCommand::stop_haltmere, {}, kInitializeFirst).ok();
    set_haltmere_state(stopped ? HaltmereState::inactive : HaltmereState::unknown);
    return stopped;
}

HaltmereState HelperApp::haltmere_active(bool initialize_first) {
    const auto running = reply_of<uint8_t>(request(HelperCommand::haltmere_active, {}, initialize_first));
    if (!running) return HaltmereState::unknown;
    return *running ? HaltmereState::active : HaltmereState::inactive;
}
