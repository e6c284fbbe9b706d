#include "helper/service/library/adapters.h"

#include "common/owner.h"

namespace lumrel {

adapter_list::adapter_list(ULONG family, ULONG flags, ULONG first_size) {
    // The list can grow between being measured and being read.
    constexpr int kAttempts = 3;
    ULONG size = first_size;
    for (int attempt = 0; attempt < kAttempts && error_ == ERROR_BUFFER_OVERFLOW; ++attempt) {
        buffer_.resize(size);
        error_ = GetAdaptersAddresses(family, flags, nullptr, reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer_.data()),
                                      &size);
    }
}

std::vector<const IP_ADAPTER_ADDRESSES*> adapter_list::adapters() const {
    return linked(error_ == NO_ERROR ? reinterpret_cast<const IP_ADAPTER_ADDRESSES*>(buffer_.data()) : nullptr);
}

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
