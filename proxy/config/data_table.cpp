#include "proxy/config/data_table.h"

#include <algorithm>

#include "proxy/base/log.h"
#include "proxy/base/masking.h"

namespace drovel {
namespace {

constexpr size_t kLongestMatchedName = 255;

AclHit find_address(std::span<const data_table* const> tables, const IpAddress& address, Transport transport) {
    for (const data_table* table : tables) {
        if (const auto* entry = table->entries.find_address(address, transport)) return {table, entry};
    }
    return {};
}

}  // namespace

data_table& DataTables::create(std::string_view name, TableKind kind) {
    return tables_.emplace_back(data_table{std::string(name.substr(0, kLongestBlockName)), kind});
}

bool DataTables::append(data_table& table, std::string_view line) {
    if (table.kind == TableKind::acl) {
        auto entry = classify_table_entry(line, *this);
        if (!entry) return false;
        table.entries.append(std::move(*entry));
    } else if (table.kind == TableKind::remotes) {
        const std::string shown = mask_user_information(line);
        log_yap(nullptr, "entry '%s' is a remote host", shown.c_str());
        auto remote = parse_compound_remote(line, *this);
        if (!remote) return log_failure("Can't parse remote host '%s'", shown.c_str());
        table.remotes.push_back(std::move(remote));
    }
    table.lines.push_back(line);
    return true;
}

const data_table* DataTables::find(std::string_view name, TableKind kind) const {
    const auto table =
        std::ranges::find_if(tables_, [&](const auto& each) { return each.name == name && each.kind == kind; });
    return table == tables_.end() ? nullptr : &*table;
}

std::optional<std::string> DataTables::blob_text(std::string_view name) const {
    const auto table = std::ranges::find(tables_, name, &data_table::name);
    if (table == tables_.end()) return std::nullopt;
    std::string text;
    for (const std::string_view line : table->lines) text.append(line).append("\n");
    return text;
}

AclHit acl_lookup(std::span<const data_table* const> tables, std::string_view name, const AddressList& addresses,
                  Transport transport) {
    if (tables.empty() || name.empty() || name.size() > kLongestMatchedName) return {};
    if (const auto literal = IpAddress::parse(name)) return find_address(tables, *literal, transport);
    for (const data_table* table : tables) {
        if (const auto* entry = table->entries.find_name(name, transport)) return {table, entry};
    }
    for (const SocketAddress& address : addresses) {
        if (const AclHit hit = find_address(tables, address.ip, transport); hit.entry) return hit;
    }
    return {};
}

}  // namespace drovel
