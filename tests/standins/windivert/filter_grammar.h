// The filter language of WinDivert 1.x at the network layer, as its documentation gives it, which WinDivertOpen and
// WinDivertHelperCheckFilter hold a filter to:
//   FILTER := TRUE | FALSE | FILTER and FILTER | FILTER or FILTER | not FILTER | ( FILTER ) | TEST
//   TEST   := FIELD | FIELD OP VALUE        OP := == | = | != | < | > | <= | >=
// with "&&", "||" and "!" for the words, numbers in decimal or 0x hexadecimal, IPv4 and IPv6 addresses as values,
// and words in any case.
#pragma once

#include <optional>
#include <string_view>

struct FilterError {
    const char* text;
    unsigned position;  // of the character where the filter went wrong
};

// Nothing when the filter is well formed.
std::optional<FilterError> check_filter_grammar(std::string_view filter);
