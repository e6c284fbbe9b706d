#include "gui/connection/file/connection_file.h"

#include <algorithm>
#include <array>
#include <stdexcept>

#include "common/text.h"
#include "common/utf.h"
#include "common/valid_names.h"
#include "gui/connection/file/property_lines.h"
#include "gui/runtime/logger.h"
#include "ipc/connection_file.h"

namespace directive = ipc::directive;

namespace {

constexpr size_t kLongestName = 250;

class FileText {
public:
    void add_line(std::string_view line) { text_.append(line).push_back('\n'); }

    void add_lines(const Lines& lines) {
        for (const std::string& line : lines) add_line(line);
    }

    void add_flag(std::string_view word, bool wanted) {
        if (wanted) add_line(common::join(std::array{ipc::kDirectivePrefix, word}, " "));
    }

    // An empty value adds nothing.
    void add_value(std::string_view word, std::string_view value) {
        if (!value.empty()) add_line(common::join(std::array{ipc::kDirectivePrefix, word, value}, " "));
    }

    std::string take() { return std::move(text_); }

private:
    std::string text_;
};

// A connection's own secret comes later than a global one of the same name, and replaces it.
SecretList checked_secrets(const SecretList& secrets) {
    SecretList checked;
    for (const auto& secret : secrets) {
        if (!is_valid_secret_file_name(secret->name)) throw std::invalid_argument("a secret has no plain file name");
        std::erase_if(checked, [&](const auto& earlier) {
            return common::equals_ignoring_case(common::to_utf8(earlier->name), common::to_utf8(secret->name));
        });
        checked.push_back(secret);
    }
    return checked;
}

void write_missing_families(FileText& file, const ConnectionOptions& options) {
    file.add_flag(directive::kNoIpv4, options.ipv4_address.empty());
    file.add_flag(directive::kNoIpv6, options.ipv6_address.empty());
}

void write_proxy_engine_directives(FileText& file, const ConnectionOptions& options) {
    write_missing_families(file, options);
    file.add_value(directive::kIpv4, options.ipv4_address);
    file.add_value(directive::kIpv6, options.ipv6_address);
    if (options.tun_mode) {
        file.add_flag(directive::kTunMode, true);
        file.add_value(directive::kSendThroughIpv4, options.ipv4_address);
        file.add_value(directive::kSendThroughIpv6, options.ipv6_address);
    }
    file.add_flag(directive::kAllowExternal, !options.share_address.empty());
    file.add_value(directive::kAccept, options.share_address);
    file.add_flag(directive::kOmitSystemProxy, options.omit_system_proxy);
    file.add_flag(directive::kShowRoutingDecisions, options.show_routing_decisions);
    file.add_flag(directive::kTraceConnections, options.trace_connections);
}

// The preferences offer the rules for Xray and Sirrow only; nothing may leave another tunnel on their account.
void write_bypass_rules(FileText& file, ConnectionType type, const ConnectionOptions& options) {
    if (type != ConnectionType::Xray && type != ConnectionType::Sirrow) return;
    for (const BypassRule& rule : options.bypass_rules) file.add_line(rule.directive());
}

void write_openvpn(FileText& file, const PropertyList& properties, const ConnectionOptions& options) {
    if (options.only_compatible_servers) write_missing_families(file, options);
    const bool ipv6_first = !options.ipv6_address.empty() && (options.prefer_ipv6 || options.ipv4_address.empty());
    Lines lines = property_lines(properties);
    put_remotes_first(lines, ipv6_first);
    file.add_lines(lines);
}

void write_drovel(FileText& file, const PropertyList& properties, const ConnectionOptions& options) {
    write_proxy_engine_directives(file, options);
    file.add_flag(directive::kIgnoreHostsFile, options.ignore_hosts_file);
    file.add_flag(directive::kSystemCertificates, options.system_certificates);
    file.add_lines(property_lines(properties));
}

void write_xray(FileText& file, const PropertyList& properties, const ConnectionOptions& options) {
    write_proxy_engine_directives(file, options);
    file.add_lines(xray_property_lines(properties, /*debug_log=*/options.trace_connections));
}

ConnectionFile compose(const ConnectionDescription& description, const ConnectionOptions& options) {
    const auto& [name, type, properties, all_secrets] = description;
    if (name.size() > kLongestName || !common::is_valid_file_name(name)) {
        throw std::invalid_argument("its id cannot be used as a file name");
    }
    const bool takes_secrets = type == ConnectionType::OpenVPN || runs_on_drovel(type);
    const SecretList secrets = takes_secrets ? checked_secrets(all_secrets) : SecretList{};

    FileText file;
    file.add_value(directive::kName, name);
    for (const auto& secret : secrets) file.add_value(directive::kSecret, common::to_utf8(secret->name));
    file.add_flag(directive::kBlockDnsOverride, options.block_dns_override);
    write_bypass_rules(file, type, options);
    switch (type) {
        case ConnectionType::OpenVPN: write_openvpn(file, properties, options); break;
        case ConnectionType::Sirrow:
        case ConnectionType::Shadowsocks: write_drovel(file, properties, options); break;
        case ConnectionType::Xray: write_xray(file, properties, options); break;
        case ConnectionType::DNS: file.add_lines(property_lines(properties)); break;
        default: throw std::invalid_argument("its type is not known to this version");
    }
    return {name, file.take(), secrets};
}

}  // namespace

std::optional<ConnectionFile> compose_connection_file(const ConnectionDescription& description,
                                                      const ConnectionOptions& options) {
    try {
        return compose(description, options);
    } catch (const std::invalid_argument& refusal) {
        std::string name = description.name;
        std::ranges::replace_if(name, common::is_control, '?');
        Logger::print(L"Cannot write the configuration of %s: %S", common::to_wide(name).c_str(), refusal.what());
        return std::nullopt;
    }
}
