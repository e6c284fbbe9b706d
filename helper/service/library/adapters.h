// Readings of IP Helper's lists, route table and interfaces.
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

// Empty when the table cannot be read.
std::vector<MIB_IPFORWARD_ROW2> read_routes(ADDRESS_FAMILY family);

std::optional<MIB_IF_ROW2> read_interface(const NET_LUID& luid);

}  // namespace lumrel
