#include "proxy/config/access_entry.h"

#include "common/text.h"
#include "proxy/base/log.h"
#include "proxy/base/parsing.h"
#include "proxy/config/data_table.h"

namespace drovel {
namespace {

constexpr std::string_view kKindLetters = "bdrw";
constexpr std::string_view kPatternCharacters = "()*+?\\^[]$&|";

PCRE2_SPTR pcre_text(std::string_view text) {
    return reinterpret_cast<PCRE2_SPTR>(text.empty() ? "" : text.data());
}

bool read_kind_and_transport(data_table_entry& entry) {
    if (entry.text.size() < 3 || kKindLetters.find(entry.text.front()) == std::string_view::npos) return false;
    entry.kind = static_cast<AccessKind>(entry.text.front());
    entry.value = entry.text.substr(1);
    if (common::consume(entry.value, "tcp")) {
        entry.transport = Transport::tcp;
    } else if (common::consume(entry.value, "udp")) {
        entry.transport = Transport::udp;
    }
    return common::consume(entry.value, ":");
}

bool read_pointer(data_table_entry& entry, std::string_view name, const DataTables& tables) {
    const data_table* table = tables.find(name, TableKind::remotes);
    if (!table || table->remotes.empty()) {
        return log_failure("entry '%.*s' has invalid redirection pointer", SPAN(entry.text));
    }
    entry.redirection_target = &table->remotes;
    return true;
}

bool compile_pattern(data_table_entry& entry) {
    log_yap(nullptr, "entry '%.*s' is a regex", SPAN(entry.text));
    int error = 0;
    PCRE2_SIZE offset = 0;
    Pattern pattern(pcre2_compile(pcre_text(entry.value), entry.value.size(), 0, &error, &offset, nullptr));
    if (!pattern) return log_failure("Can't compile regex from '%.*s'", SPAN(entry.text));
    entry.data = std::move(pattern);
    return true;
}

bool read_value(data_table_entry& entry) {
    // A domain may begin with "any" too: only the word itself is the any range.
    if (const auto range = address_range_parse(entry.value); range && (!range->any || entry.value == "any")) {
        log_yap(nullptr, "entry '%.*s' is an IP address or range", SPAN(entry.text));
        entry.data = *range;
        return true;
    }
    if (entry.text.find_first_of(kPatternCharacters) != std::string_view::npos) return compile_pattern(entry);
    if (entry.value.empty()) return log_failure("Invalid domain entry '%.*s'", SPAN(entry.text));
    log_yap(nullptr, "entry '%.*s' is a domain", SPAN(entry.text));
    return true;
}

bool is_in_domain(std::string_view name, std::string_view domain) {
    if (name.size() < domain.size()) return false;
    const size_t start = name.size() - domain.size();
    return common::equals_ignoring_case(name.substr(start), domain) && (start == 0 || name[start - 1] == '.');
}

bool matches(const Pattern& pattern, std::string_view name) {
    const common::Pointer<pcre2_match_data, pcre2_match_data_free> match(
        pcre2_match_data_create_from_pattern(pattern.get(), nullptr));
    return pcre2_match(pattern.get(), pcre_text(name), name.size(), 0, 0, match.get(), nullptr) >= 0;
}

}  // namespace

std::optional<data_table_entry> classify_table_entry(std::string_view line, const DataTables& tables) {
    data_table_entry entry;
    entry.text = line;
    if (!read_kind_and_transport(entry)) return std::nullopt;
    const auto [value, pointer, has_pointer] = cut(entry.value, '%');
    entry.value = value;
    if ((has_pointer && !read_pointer(entry, pointer, tables)) || !read_value(entry)) return std::nullopt;
    if (has_pointer) log_yap(nullptr, "entry '%.*s' has redirection pointer to %.*s", SPAN(line), SPAN(pointer));
    return entry;
}

bool entry_allows(const data_table_entry& entry, Transport transport) {
    return transport == Transport::any || entry.transport == Transport::any || entry.transport == transport;
}

bool entry_matches_name(const data_table_entry& entry, std::string_view name) {
    if (const auto* pattern = std::get_if<Pattern>(&entry.data)) return matches(*pattern, name);
    return std::holds_alternative<Domain>(entry.data) && is_in_domain(name, entry.value);
}

std::string_view entry_rule_text(const data_table_entry* entry) {
    if (!entry) return "default";
    return std::holds_alternative<Domain>(entry->data) ? entry->text : cut(entry->text, ':').after;
}

}  // namespace drovel
