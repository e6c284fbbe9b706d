#include "gui/trace/probes/path/path_memory.h"

#include "gui/trace/text/hop_row.h"

namespace trace {
namespace {

constexpr size_t kPathLinesKept = 100;

bool is_hop_table(std::string_view text) {
    return contains(text, " # path: ") && contains(text, " addresses, ") && contains(text, "\n     hop ");
}

std::map<int, std::string> routers_in(std::string_view table) {
    std::map<int, std::string> routers;
    for (const std::string_view row : common::split(table, '\n')) {
        if (const auto hop = parse_hop_row(row); hop && !hop->router.empty()) routers[hop->number] = hop->router;
    }
    return routers;
}

}  // namespace

void path_memory::note(std::string_view text) {
    if (is_hop_table(text)) {
        if (auto routers = routers_in(text); !routers.empty()) hop_map = std::move(routers);
    } else if (drop_first_word(text).starts_with("path ")) {
        path_lines.emplace_back(common::trim(text, "\r\n"));
        if (path_lines.size() > kPathLinesKept) path_lines.pop_front();
    }
}

}  // namespace trace
