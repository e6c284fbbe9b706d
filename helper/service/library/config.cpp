#include "helper/service/library/config.h"

#include "helper/service/library/engine_ops.h"
#include "helper/service/library/pid_files.h"
#include "helper/service/library/process_control.h"
#include "helper/service/library/system.h"

namespace lumrel {
namespace {

config_ops ops_of(ConnectionKind kind) {
    switch (kind) {
        case ConnectionKind::openvpn: return engines().openvpn;
        case ConnectionKind::dns: return engines().dns;
        case ConnectionKind::sirrow: return engines().sirrow;
        case ConnectionKind::shadowsocks: return engines().shadowsocks;
        case ConnectionKind::xray: return engines().xray;
        default: return {};
    }
}

void forget_credentials(lumrel_config& config) {
    wipe(config.auth_user);
    wipe(config.auth_password);
    wipe(config.management_password);
    for (proxy_entry& proxy : config.proxies) wipe(proxy.password);
    config.proxies.clear();
}

}  // namespace

lumrel_config::~lumrel_config() {
    forget_credentials(*this);
    wipe(file_text);
}

std::shared_ptr<lumrel_config> config_new(ConnectionKind kind) {
    auto config = std::make_shared<lumrel_config>();
    config->kind = kind;
    config->ops = ops_of(kind);
    return config;
}

void config_mark_running(lumrel_config& config) {
    config.flags.set(config_flag::running);
}

bool config_is_running(const lumrel_config& config) {
    return config.flags.has(config_flag::running);
}

bool config_is_cancelled(const lumrel_config& config) {
    return config.flags.has(config_flag::cancel_requested);
}

void config_request_cancel(lumrel_config& config) {
    config.flags.set(config_flag::cancel_requested);
}

void config_reset_instance(lumrel_config& config) {
    config.ops.clear_instance(config);
    config_forget_process(config);
    config.management_socket.reset();
    if (const auto pid_file = config_pid_file_path(config)) lumrel_unlink(*pid_file);

    if (!config.flags.has(config_flag::domain_from_file)) config.dns_domain.clear();
    config.tunnel_interface.clear();
    config.tunnel_address.clear();
    config.tunnel_peer.clear();
    config.endpoint.clear();
    forget_credentials(config);
    config.redirect_rules.clear();
    config.flags.clear(config_flag::running, config_flag::dns_applied, config_flag::reading_log, config_flag::router,
                       config_flag::cancel_requested);
}

void config_release_user_token(lumrel_config& config) {
    config.user.token.reset();
}

void config_track_process(lumrel_config& config, lumrel_process& process) {
    config_forget_process(config);
    config.engine_pid = process.id;
    config.engine_process = std::move(process.handle);
}

void config_forget_process(lumrel_config& config) {
    config.engine_process.reset();
    config.engine_pid = 0;
    config.engine_exit_noted = false;
}

bool config_engine_alive(lumrel_config& config) {
    if (config.engine_pid == 0) return true;
    if (config.engine_exit_noted) return false;
    if (!config.engine_process) return pid_is_running(config.engine_pid);
    config.engine_exit_noted = WaitForSingleObject(config.engine_process.get(), 0) == WAIT_OBJECT_0;
    return !config.engine_exit_noted;
}

std::optional<DWORD> config_engine_pid(const lumrel_config& config) {
    if (config.engine_pid != 0) return config.engine_pid;
    const std::optional<std::string> pid_file = config_pid_file_path(config);
    const std::optional<DWORD> pid = pid_file ? read_pid_file(*pid_file) : std::nullopt;
    return pid == DWORD{0} ? std::nullopt : pid;
}

}  // namespace lumrel
