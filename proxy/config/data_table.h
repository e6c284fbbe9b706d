// The named blocks of the configuration that are not services: access tables, remotes tables and blobs.
#pragma once

#include <list>

#include "proxy/config/access_list.h"

namespace drovel {

inline constexpr size_t kLongestBlockName = 63;

enum class TableKind { blob, remotes, acl };

struct data_table {
    std::string name;
    TableKind kind = TableKind::blob;
    std::vector<std::string_view> lines;  // in the configuration's text
    Remotes remotes;                      // of a remotes table
    AccessList entries;                   // of an access table
};

// Names need not be unique: the first table of a name counts.
class DataTables {
public:
    data_table& create(std::string_view name, TableKind kind);

    // Reads the line as the table's kind demands.
    bool append(data_table& table, std::string_view line);

    const data_table* find(std::string_view name, TableKind kind) const;

    // The lines of a table of any kind, each with a line feed.
    std::optional<std::string> blob_text(std::string_view name) const;

private:
    std::list<data_table> tables_;
};

struct AclHit {
    const data_table* table = nullptr;
    const data_table_entry* entry = nullptr;
};

// The first entry that matches the name, or else one of its addresses.
AclHit acl_lookup(std::span<const data_table* const> tables, std::string_view name, const AddressList& addresses,
                  Transport transport);

}  // namespace drovel
