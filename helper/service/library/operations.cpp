#include "helper/service/library/operations.h"

#include "common/format.h"
#include "common/text.h"
#include "helper/service/library/database.h"
#include "helper/service/library/dns.h"
#include "helper/service/library/killswitch.h"
#include "helper/service/library/library.h"
#include "helper/service/library/system.h"

namespace lumrel {
namespace {

constexpr size_t kLongestCredential = 255;

config_ptr known_config(std::string_view name) {
    lumrel_init();
    return config_lookup(name);
}

config_ptr running_config(std::string_view name) {
    config_ptr config = known_config(name);
    return config && config_is_running(*config) ? config : nullptr;
}

std::optional<std::string> ask_kind(std::string_view name, config_ops::text_query config_ops::*query, size_t size) {
    const config_ptr config = running_config(name);
    if (!config) return std::nullopt;
    std::optional<std::string> text = (config->ops.*query)(*config, size - 1);
    if (text && text->size() >= size) text->resize(size - 1);
    return text;
}

void store_credential(std::string& slot, std::string_view value) {
    wipe(slot);
    slot = value.substr(0, kLongestCredential);
}

std::string remote_text(const host_port& remote) {
    const bool bare_ipv6 = common::contains(remote.host, ":") && !remote.host.starts_with('[');
    return common::format(bare_ipv6 ? "[%s]:%u" : "%s:%u", remote.host.c_str(), remote.port);
}

// Once an entry has not fitted, the later ones are only counted.
void list_remote(remote_list& list, const std::string& entry, size_t size) {
    const bool none_left_out = list.listed == list.total++;
    const std::string addition = list.listed == 0 ? entry : "," + entry;
    if (!none_left_out || list.text.size() + addition.size() >= size) return;
    list.text += addition;
    ++list.listed;
}

}  // namespace

bool lumrel_start_config(std::string_view name) {
    const config_ptr config = known_config(name);
    if (!config || (max_connections() != 0 && running_config_count() >= max_connections())) return false;
    engines().remove_leftover_tun_dns();
    // Its wait for the tunnel would hold the service's look off, with one family closed while the other leaves.
    lumrel_look_at_killswitch_record();
    return config->ops.start(*config);
}

bool lumrel_stop_config(std::string_view name) {
    const config_ptr config = running_config(name);
    return config && config->ops.stop(*config);
}

bool lumrel_wait_connected(std::string_view name) {
    const config_ptr config = known_config(name);
    return config && config->ops.wait_connected(*config);
}

// No lumrel_init here: it must not run outside the library lock, and before it there is nothing to cancel.
bool lumrel_cancel_start(std::string_view name) {
    const config_ptr config = config_lookup(name);
    if (!config) return false;
    lumrel_revert_dns(name);
    config->ops.cancel_start(*config);
    return true;
}

bool lumrel_set_auth(std::string_view name, std::string_view user, std::string_view password) {
    const config_ptr config = known_config(name);
    if (!config) return false;
    store_credential(config->auth_user, user);
    store_credential(config->auth_password, password);
    return true;
}

bool lumrel_set_user_token(std::string_view name, common::Handle token) {
    const config_ptr config = known_config(name);
    if (config) config->user.token = std::move(token);
    return config != nullptr;
}

bool lumrel_set_proxy(std::string_view name, const proxy_entry& proxy) {
    const config_ptr config = known_config(name);
    if (!config || !config->ops.check_proxy_support(*config, proxy.kind)) return false;
    config_add_proxy(*config, proxy);
    return true;
}

std::optional<ipc::TransferredReply> lumrel_get_transferred(std::string_view name) {
    const config_ptr config = running_config(name);
    return config ? config->ops.get_transferred(*config) : std::nullopt;
}

std::optional<outbound_rows> lumrel_get_outbound_stats(std::string_view name) {
    const config_ptr config = running_config(name);
    if (!config) return std::nullopt;
    return config->kind == ConnectionKind::xray ? engines().xray_get_outbound_stats(*config) : outbound_rows();
}

std::optional<std::string> lumrel_get_log(std::string_view name, size_t size) {
    const config_ptr config = known_config(name);
    if (!config || config->failure_text.empty()) return ask_kind(name, &config_ops::get_log, size);
    return std::exchange(config->failure_text, {}).substr(0, size - 1) + '\0';
}

std::optional<std::string> lumrel_get_log_file(std::string_view name, size_t size) {
    return ask_kind(name, &config_ops::get_log_file, size);
}

std::optional<std::string> lumrel_fetch_listening_address(std::string_view name, size_t size) {
    return ask_kind(name, &config_ops::fetch_listening_address, size);
}

std::optional<std::string> lumrel_get_endpoint(std::string_view name, size_t size) {
    const config_ptr config = known_config(name);
    if (!config || config->endpoint.size() >= size) return std::nullopt;
    if (!config->endpoint.empty()) return config->endpoint;

    std::string text;
    for (const host_port& remote : config->remotes) text += common::format("%s:%d,", remote.host.c_str(), remote.port);
    if (text.size() >= size) text.resize(size - 1);
    if (!text.empty()) text.pop_back();
    return text;
}

std::optional<remote_list> lumrel_get_remotes(std::string_view name, size_t size) {
    const config_ptr config = known_config(name);
    if (!config) return std::nullopt;
    remote_list list;
    if (!config->endpoint.empty()) {
        list_remote(list, config->endpoint, size);
    } else {
        for (const host_port& remote : config->remotes) list_remote(list, remote_text(remote), size);
    }
    return list;
}

}  // namespace lumrel
