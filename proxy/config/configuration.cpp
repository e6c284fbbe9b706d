#include "proxy/config/configuration.h"

#include <set>

#include "common/text.h"
#include "proxy/base/log.h"
#include "proxy/base/masking.h"
#include "proxy/base/state.h"
#include "proxy/config/service_block.h"

namespace drovel {
namespace {

// How the text and the log name each kind of table.
struct TableWords {
    TableKind kind;
    std::string_view keyword;
    const char* title;
    const char* line_title;
    const char* unclosed_title;
};

constexpr TableWords kTableWords[] = {
    {TableKind::acl, "acl_table ", "acl table", "acl table entry", "table"},
    {TableKind::remotes, "remotes_table ", "remotes table", "remotes table entry", "table"},
    {TableKind::blob, "blob ", "blob", "blob line", "blob"},
};

// The name in "<keyword><name> {"; empty when the line is no such header.
std::string_view block_name(std::string_view line, std::string_view keyword) {
    if (!common::consume(line, keyword)) return {};
    const Cut header = cut(line, '{');
    return header.found ? common::trim(header.before) : std::string_view();
}

class Reader {
public:
    explicit Reader(Configuration& configuration) : configuration_(configuration) {}

    bool read() {
        for (std::string_view rest = configuration_.text; !rest.empty();) {
            Cut lines = cut(rest, '\n');
            rest = lines.after;
            if (lines.before.ends_with('\r')) lines.before.remove_suffix(1);
            if (!read_line(lines.before)) return false;
        }
        if (service_) return log_failure("unclosed service definition on line %d", number_);
        return !table_ || log_failure("unclosed %s definition on line %d", words_->unclosed_title, number_);
    }

private:
    bool read_line(std::string_view line) {
        const std::string masked = masker_.mask(line);
        log_verbose(nullptr, "%d: %s [%zu]", ++number_, masked.c_str(), masked.size());
        const std::string_view shown = common::trim(masked);
        line = common::trim(line);
        if (line.empty()) return true;
        if (line.starts_with(';') || line.starts_with('#')) {
            log_verbose(nullptr, "Skipping comment on line %d", number_);
            return true;
        }
        if (service_) return read_service_line(line);
        if (table_) return line.starts_with('}') ? close_table() : read_table_line(line, shown);
        return open_service(line) || open_table(line) ||
               log_failure(
                   "conf error: expected service, acl_table, remotes_table or blob definition on line %d ('%.*s')",
                   number_, SPAN(shown));
    }

    bool open_service(std::string_view line) {
        const std::string_view name = block_name(line, "service ");
        if (name.empty()) return false;
        service_ = &configuration_.services.emplace_back();
        service_->name = name.substr(0, kLongestBlockName);
        log_verbose(nullptr, "found new service '%s'", service_->name.c_str());
        return true;
    }

    bool open_table(std::string_view line) {
        for (const TableWords& words : kTableWords) {
            const std::string_view name = block_name(line, words.keyword);
            if (name.empty()) continue;
            words_ = &words;
            table_ = &configuration_.tables.create(name, words.kind);
            log_verbose(nullptr, "found new %s '%s'", words.title, table_->name.c_str());
            return true;
        }
        return false;
    }

    bool read_service_line(std::string_view rest) {
        while (!rest.empty()) {
            const Cut items = cut(rest, ',');
            const auto pair = parse_key_value(items.before);
            if (!pair) {
                if (!rest.starts_with('}')) return log_failure("expected key = value on line %d", number_);
                return close_service(*std::exchange(service_, nullptr), configuration_.tables);
            }
            if (!apply_service_key(*service_, *pair, number_, configuration_.tables)) return false;
            rest = common::trim(items.after);
        }
        return true;
    }

    bool read_table_line(std::string_view line, std::string_view shown) {
        if (!configuration_.tables.append(*table_, line)) {
            return log_failure("failed to parse table entry '%.*s' on line %d", SPAN(shown), number_);
        }
        log_verbose(nullptr, "found %s => '%.*s'", words_->line_title, SPAN(shown));
        return true;
    }

    bool close_table() {
        const data_table& table = *std::exchange(table_, nullptr);
        log_verbose(nullptr, "closed %s definition %s", words_->title, table.name.c_str());
        return have_same_protocol(table.remotes) ||
               log_failure("remotes table %s contains an error", table.name.c_str());
    }

    Configuration& configuration_;
    ConfigMasker masker_;
    int number_ = 0;
    service* service_ = nullptr;  // the open block is one of these two
    data_table* table_ = nullptr;
    const TableWords* words_ = nullptr;
};

// Between neighbouring services.
void share_tls_contexts(std::list<service>& services) {
    const service* previous = nullptr;
    for (const service& service : services) {
        for (size_t index = 0; previous && index < previous->remotes.size(); ++index) {
            for (const auto& remote : service.remotes) {
                share_tls_context(remote->options.tls, previous->remotes[index]->options.tls);
            }
        }
        previous = &service;
    }
}

// The address that all services with this key agree on.
std::optional<IpAddress> check_outbound_binds(const std::list<service>& services,
                                              std::optional<IpAddress> service::*bind, const char* key) {
    std::set<IpAddress> addresses;
    for (const service& service : services) {
        if (service.*bind) addresses.insert(*(service.*bind));
    }
    if (addresses.size() > 1) {
        log_warn(nullptr, "DNS lookups are not source-bound: services configure different %s addresses", key);
    }
    if (addresses.size() != 1) return std::nullopt;
    return *addresses.begin();
}

}  // namespace

std::unique_ptr<Configuration> parse_config(std::string text) {
    auto configuration = std::make_unique<Configuration>();
    configuration->text = std::move(text);
    if (!Reader(*configuration).read()) return nullptr;

    std::list<service>& services = configuration->services;
    if (services.empty() && !settings.www_path) {
        log_error(nullptr, "configuration file contained no services");
        return nullptr;
    }
    share_tls_contexts(services);
    configuration->dns_binding = {check_outbound_binds(services, &service::outbound_bind4, "outbound_bind4"),
                                  check_outbound_binds(services, &service::outbound_bind6, "outbound_bind6")};
    return configuration;
}

}  // namespace drovel
