#include "helper/service/library/adapters.h"

#include "common/owner.h"

namespace lumrel {

std::vector<MIB_IPFORWARD_ROW2> read_routes(ADDRESS_FAMILY family) {
    common::Owner<MIB_IPFORWARD_TABLE2*, FreeMibTable> table;
    if (GetIpForwardTable2(family, table.put()) != NO_ERROR) return {};
    const MIB_IPFORWARD_ROW2* const rows = table.get()->Table;
    return {rows, rows + table.get()->NumEntries};
}

std::optional<MIB_IF_ROW2> read_interface(const NET_LUID& luid) {
    MIB_IF_ROW2 row{};
    row.InterfaceLuid = luid;
    if (GetIfEntry2(&row) != NO_ERROR) return std::nullopt;
    return row;
}

}  // namespace lumrel
