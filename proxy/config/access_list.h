// The entries of an access table. The first that matches wins; an index spares trying thousands that cannot.
#pragma once

#include <deque>
#include <map>
#include <set>

#include "proxy/config/access_entry.h"

namespace drovel {

class AccessList {
public:
    void append(data_table_entry entry);

    const data_table_entry* find_name(std::string_view name, Transport transport) const;
    const data_table_entry* find_address(const IpAddress& address, Transport transport) const;

private:
    using Positions = std::vector<size_t>;

    // Entries by the text, in lower case, that a name must have at one of its ends.
    struct EndIndex {
        std::map<std::string, Positions, std::less<>> by_text;
        std::set<size_t> lengths;

        void add(std::string_view text, size_t position);
        void collect(std::string_view text, Positions& candidates) const;
    };

    void index_pattern(const data_table_entry& entry, size_t position);

    std::deque<data_table_entry> entries_;
    EndIndex heads_;
    EndIndex tails_;
    Positions free_patterns_;                                 // tried for every name
    std::map<int, std::map<IpAddress, Positions>> networks_;  // by prefix length
};

}  // namespace drovel
