// The questions that a connection answers about its configuration in effect.
#include <algorithm>

#include "common/text.h"
#include "gui/settings/model/connection.h"
#include "gui/settings/model/server.h"

namespace {

// The referenced lists in the order of the references, then the connection's own.
template <typename List>
List resolve(const std::map<std::string, List>& global, const std::vector<std::string>& references, const List& own) {
    List resolved;
    for (const std::string& name : references) {
        if (const auto list = global.find(name); list != global.end()) {
            resolved.insert(resolved.end(), list->second.begin(), list->second.end());
        }
    }
    resolved.insert(resolved.end(), own.begin(), own.end());
    return resolved;
}

// The line that a property makes in a configuration file; empty for a blob and for a disabled property.
std::string property_line(const Property& property) {
    if (property.type() != PropertyType::KeyValue || property.disabled()) return "";
    return std::string(common::trim(property.key() + " " + property.value()));
}

// Whether the line is the directive, with or without arguments.
bool is_directive(std::string_view line, std::string_view directive) {
    return common::consume(line, directive) && (line.empty() || line.front() == ' ');
}

}  // namespace

PropertyList Connection::resolved_properties() const {
    const std::shared_ptr<Server> parent = server();
    if (!parent) return {};
    const std::shared_ptr<ServerOwner> account = parent->owner();

    const std::lock_guard lock(mutex_);
    const auto global = account ? account->global_properties() : nullptr;
    return global ? resolve(*global, attributes_.global_property_references, properties_) : properties_;
}

SecretList Connection::resolved_secrets() const {
    const std::shared_ptr<Server> parent = server();
    if (!parent) return {};
    const std::shared_ptr<ServerOwner> account = parent->owner();

    const std::lock_guard lock(mutex_);
    if (!account) return attributes_.secrets;
    return resolve(account->global_secrets(), attributes_.global_secret_references, attributes_.secrets);
}

bool Connection::has_redirect_directive() const {
    const std::lock_guard lock(mutex_);
    if (!redirect_cache_) {
        redirect_cache_ = std::ranges::any_of(resolved_properties(), [](const auto& property) {
            return is_directive(property_line(*property), "redir");
        });
    }
    return *redirect_cache_;
}

ProxyDirective Connection::has_proxy_directive() const {
    const std::lock_guard lock(mutex_);
    if (type() == ConnectionType::Xray) return ProxyDirective::Single;

    int fixed_proxies = 0;
    for (const auto& property : resolved_properties()) {
        const std::string line = property_line(*property);
        if (is_directive(line, ";lumrel setpac")) return ProxyDirective::Pac;
        if (line == ";lumrel setproxy" || line == ";lumrel sethproxy" || line == ";lumrel setsproxy") ++fixed_proxies;
    }
    return fixed_proxies == 1 ? ProxyDirective::Single : ProxyDirective::None;
}

bool Connection::needs_auth_user_pass() const {
    const std::lock_guard lock(mutex_);
    switch (type()) {
        case ConnectionType::OpenVPN:
            return std::ranges::any_of(resolved_properties(), [](const auto& property) {
                return !property->disabled() && property->key() == "auth-user-pass";
            });
        case ConnectionType::Sirrow:
        case ConnectionType::Shadowsocks: return has_auth_credentials();
        default: return false;
    }
}

AddressFamilies Connection::address_families() const {
    const std::lock_guard lock(mutex_);
    if (!family_cache_) family_cache_ = address_families_of(type(), resolved_properties(), display_name());
    return *family_cache_;
}

bool Connection::is_ipv4_only() const {
    return address_families() == AddressFamilies{.ipv4 = true};
}

bool Connection::is_ipv6_only() const {
    return address_families() == AddressFamilies{.ipv6 = true};
}

// The proxy engines connect by either family, whatever their configuration names.
bool Connection::supports_ipv4() const {
    return is_proxy_engine(type()) || address_families().ipv4;
}

bool Connection::supports_ipv6() const {
    return is_proxy_engine(type()) || address_families().ipv6;
}
