// Snapshots of Windows' adapter list and route table.
#pragma once

#include <optional>
#include <vector>

#include "common/win32.h"

#include <iphlpapi.h>

namespace lumrel {

// The elements of one of IP Helper's linked lists.
template <typename Node>
std::vector<const Node*> linked(const Node* first) {
    std::vector<const Node*> nodes;
    for (; first; first = first->Next) nodes.push_back(first);
    return nodes;
}

class adapter_list {
public:
    // `flags` are those of GetAdaptersAddresses.
    adapter_list(ULONG family, ULONG flags, ULONG first_size = 16 * 1024);

    ULONG error() const { return error_; }
    std::vector<const IP_ADAPTER_ADDRESSES*> adapters() const;

private:
    std::vector<char> buffer_;
    ULONG error_ = ERROR_BUFFER_OVERFLOW;
};

// Empty when the table cannot be read.
std::vector<MIB_IPFORWARD_ROW2> read_routes(ADDRESS_FAMILY family);

std::optional<MIB_IF_ROW2> read_interface(const NET_LUID& luid);

}  // namespace lumrel
