// The regular expressions of rules are ECMAScript's, with default flags: this reads one by ECMAScript's grammar and
// writes it in PCRE2's own syntax with the same meaning, so that PCRE2 never reads the text that a reply sent.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct PcrePattern {
    std::string text;  // for PCRE2_UTF, PCRE2_MATCH_UNSET_BACKREF and PCRE2_DOLLAR_ENDONLY

    // What the matcher reads for each character that the item beginning at each place of `text` takes, counted in
    // characters of a plain item (regex_cost.h): a class weighs what its members do. One entry a byte.
    std::vector<uint32_t> reading_costs;

    // The same for the item that ends at each place, which a lazy repeat is when the matcher comes back to it from
    // what follows, to take one character more.
    std::vector<uint32_t> ending_costs;

    // What the step of the matcher at each place of `text` costs, beyond 1 where the item follows a group whose
    // copies the matcher leaves on its way to it (regex_cost.h). One entry a byte.
    std::vector<uint32_t> step_costs;

    uint32_t reading_cost_at(std::size_t place) const {
        return place < reading_costs.size() ? reading_costs[place] : 1;
    }
    uint32_t ending_cost_at(std::size_t place) const { return place < ending_costs.size() ? ending_costs[place] : 1; }
    uint32_t step_cost_at(std::size_t place) const { return place < step_costs.size() ? step_costs[place] : 1; }
};

// None when the UTF-8 expression is outside the grammar, or is one of the few inside it that are refused (listed with
// the grammar in the source).
std::optional<PcrePattern> pcre_pattern_of(std::string_view expression);
