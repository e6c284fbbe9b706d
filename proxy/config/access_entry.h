// One line of an access table: <b|d|r|w>[tcp|udp]:<domain, range or pattern>[%<remotes table>].
#pragma once

#include <pcre2.h>

#include <variant>

#include "common/owner.h"
#include "proxy/base/mempool.h"
#include "proxy/config/compound_remote.h"

namespace drovel {

enum class AccessKind : char { bypass = 'b', drop = 'd', redirect = 'r', vpn = 'w' };

enum class Transport { any, tcp, udp };

// A domain stands for itself and all names below it.
struct Domain {};

using Pattern = common::Pointer<pcre2_code, pcre2_code_free>;

struct data_table_entry : Pooled<data_table_entry_pool> {
    std::string_view text;  // these two lie in the configuration's text
    std::string_view value;
    AccessKind kind = AccessKind::vpn;
    Transport transport = Transport::any;
    std::variant<Domain, address_range, Pattern> data;
    const Remotes* redirection_target = nullptr;
};

// Logs most of its refusals. `tables` holds the remotes tables that the line may point to.
std::optional<data_table_entry> classify_table_entry(std::string_view line, const DataTables& tables);

bool entry_allows(const data_table_entry& entry, Transport transport);
bool entry_matches_name(const data_table_entry& entry, std::string_view name);

inline bool entry_is(const data_table_entry* entry, AccessKind kind) {
    return entry && entry->kind == kind;
}

// How log lines name the entry; "default" for none.
std::string_view entry_rule_text(const data_table_entry* entry);

}  // namespace drovel
