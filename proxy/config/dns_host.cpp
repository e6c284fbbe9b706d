#include "proxy/config/dns_host.h"

#include "proxy/base/log.h"
#include "proxy/base/parsing.h"

namespace drovel {
namespace {

constexpr size_t kLongestValue = 299;
constexpr size_t kLongestTemplate = 63;

bool read_type(dns_host& host, std::string_view word) {
    if (word == "doh") {
        host.type = DnsHostType::doh;
    } else if (word == "system") {
        host.type = DnsHostType::system;
    } else if (word != "dns") {
        return log_failure("Failed to parse DNS host type");
    }
    return true;
}

// The template holds exactly one colon, the one behind its scheme.
bool take_template(dns_host& host, std::string_view& rest) {
    const Cut scheme = cut(rest, ':');
    const Cut location = cut(scheme.after, ':');
    if (!location.found) return log_failure("Failed to find DOH template URI");
    host.doh_template = rest.substr(0, scheme.before.size() + 1 + location.before.size());
    rest = location.after;
    return host.doh_template.size() <= kLongestTemplate || log_failure("Failed to store DOH template URI");
}

bool read_preference_and_endpoint(dns_host& host, std::string_view rest) {
    const Cut fields = cut(rest, ':');
    if (fields.before != "yes" && fields.before != "no")
        return log_failure("Failed to parse out_direct_preferred option");
    host.out_direct_preferred = fields.before == "yes";
    if (host.type == DnsHostType::system) return true;

    if (!fields.found) return log_failure("Failed to find dns host endpoint");
    auto resolved = resolve_endpoint(fields.after);
    if (!resolved) return log_failure("Failed to parse dns host endpoint");
    host.endpoint = std::move(*resolved);
    return true;
}

}  // namespace

std::optional<dns_host> parse_dns_host(std::string_view value) {
    auto [word, rest, has_type] = cut(value, ':');
    dns_host host;
    if (value.size() > kLongestValue || !has_type || !read_type(host, word)) return std::nullopt;
    if (host.type == DnsHostType::doh && !take_template(host, rest)) return std::nullopt;
    if (!read_preference_and_endpoint(host, rest)) return std::nullopt;
    return host;
}

}  // namespace drovel
