// A name, a line break and an entry: the index must find the entry exactly when the entry itself matches.
#include "proxy/base/parsing.h"
#include "proxy/config/data_table.h"
#include "tests/fuzz/proxy/entry.h"

using namespace drovel;

void fuzz(std::string_view input) {
    const Cut parts = cut(input.substr(0, 80), '\n');
    const auto entry = classify_table_entry(parts.after, {});
    if (!entry) return;
    AccessList list;
    list.append(*classify_table_entry(parts.after, {}));
    const bool indexed = list.find_name(parts.before, Transport::any) != nullptr;
    require(indexed == entry_matches_name(*entry, parts.before));
}
