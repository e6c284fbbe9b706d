#include "proxy/config/access_list.h"

#include <algorithm>

#include "common/text.h"
#include "proxy/config/pattern_literals.h"

namespace drovel {

void AccessList::EndIndex::add(std::string_view text, size_t position) {
    by_text[common::lower(text)].push_back(position);
    lengths.insert(text.size());
}

void AccessList::EndIndex::collect(std::string_view text, Positions& candidates) const {
    const auto found = by_text.find(text);
    if (found != by_text.end()) candidates.insert(candidates.end(), found->second.begin(), found->second.end());
}

void AccessList::append(data_table_entry entry) {
    const size_t position = entries_.size();
    if (const auto* range = std::get_if<address_range>(&entry.data)) {
        if (!range->any)
            networks_[range->prefix_length][range->address.masked(range->prefix_length)].push_back(position);
    } else if (std::holds_alternative<Domain>(entry.data)) {
        tails_.add(entry.value, position);
    } else {
        index_pattern(entry, position);
    }
    entries_.push_back(std::move(entry));
}

void AccessList::index_pattern(const data_table_entry& entry, size_t position) {
    const PatternLiterals literals = find_pattern_literals(entry.value);
    if (literals.head.size() > literals.tail.size()) {
        heads_.add(literals.head, position);
    } else if (!literals.tail.empty()) {
        tails_.add(literals.tail, position);
    } else {
        pcre2_jit_compile(std::get<Pattern>(entry.data).get(), PCRE2_JIT_COMPLETE);
        free_patterns_.push_back(position);
    }
}

const data_table_entry* AccessList::find_name(std::string_view name, Transport transport) const {
    const std::string lowered = common::lower(name);
    std::string_view key = lowered;
    if (key.ends_with('\n')) key.remove_suffix(1);  // "$" also matches before a closing line break

    Positions candidates = free_patterns_;
    for (const size_t length : heads_.lengths) {
        if (length <= key.size()) heads_.collect(key.substr(0, length), candidates);
    }
    for (const size_t length : tails_.lengths) {
        if (length <= key.size()) tails_.collect(key.substr(key.size() - length), candidates);
    }
    std::ranges::sort(candidates);
    for (const size_t position : candidates) {
        const data_table_entry& entry = entries_[position];
        if (entry_allows(entry, transport) && entry_matches_name(entry, name)) return &entry;
    }
    return nullptr;
}

const data_table_entry* AccessList::find_address(const IpAddress& address, Transport transport) const {
    size_t first = entries_.size();
    for (const auto& [prefix_length, networks] : networks_) {
        const auto found = networks.find(address.masked(prefix_length));
        if (found == networks.end()) continue;
        for (const size_t position : found->second) {
            if (entry_allows(entries_[position], transport)) first = std::min(first, position);
        }
    }
    return first < entries_.size() ? &entries_[first] : nullptr;
}

}  // namespace drovel
