#include "gui/settings/model/ecmascript_pattern.h"

#include <algorithm>
#include <string>

#include "gui/settings/model/regex_cost.h"

// The grammar is ECMAScript's pattern grammar without the "u" flag. Of what its Annex B adds for web browsers, only
// a "]", "{" or "}" that begins nothing stands for itself, as browsers read it (a "{" that reads as a count, such as
// "{2}" with nothing before it, is refused). The rest of Annex B is refused: "\c" before anything but an ASCII
// letter, an escaped ASCII letter, digit or "_" that the grammar does not define (such as "\X", "\p" or "\Q"), a
// decimal escape past the last group, "\0" before a digit, a repeated lookahead, and a class range with a class
// escape at either end.
//
// Refused besides, though ECMAScript takes them:
// - named groups and lookbehind, "(?<": of "(?", only "(?:", "(?=" and "(?!" are read;
// - an escaped character outside ASCII: ECMAScript takes those that cannot continue an identifier, which takes a
//   table of Unicode that this reading does not carry;
// - a class range with a character past U+FFFF at either end, written or as a pair of "\u" escapes: ECMAScript reads
//   such a character as the two halves of its pair, of which only one is the range's end;
// - a back-reference to a group that PCRE2 may set otherwise than ECMAScript, which a repeat that can match nothing
//   makes: ECMAScript fails a turn past the least count that matches nothing, where PCRE2 takes that one turn and
//   then stops, with what the turn set in its groups. That changes what a back-reference to a group inside such a
//   repeat reads, and what a lookahead around such a repeat finds first for its groups. PCRE2 could only be made to
//   fail such a turn by comparing the rest of the value at each turn, so a reference to a group inside the repeat, or
//   inside a lookahead that holds it, is refused (and the repeat alone keeps its meaning). Two kinds are sure and
//   taken: a "?" or "{0,1}" over such an atom, whose one turn overwrites nothing and leaves the empty text in its
//   groups where it matches nothing ("(a?)?\1"), unless a lookahead in it sets a group, or a repeat of more turns
//   holds it or lies in it around a group; and a reference before its group ("\1(a?)*"), which reads nothing in both
//   but in a later turn of a repeat that holds them both;
// - a "\u" escape of half a surrogate pair alone: values are read as characters, and no character is half a pair
//   (the two halves of a pair stand for their character, as the character written in the expression does);
// - a count of a repeat above 65,535, which PCRE2 cannot compile; nor can it compile what is written out beyond its
//   size, such as a group repeated a few thousand times ("(?:.?){1500}", "(?:,\d+){0,2000}");
// - groups nested deeper than 250. PCRE2 writes a group repeated from m to n times out as copies, each one past the
//   m-th nested in the one before, and where the group can match nothing the matcher enters and leaves them all
//   without moving, at a cost that grows with their square; so the nesting counts those copies too: "(?:a?){1,1500}"
//   is nested 1,500 deep. A copy of a group that cannot match nothing takes a character of the value, so the value
//   bounds the copies that the matcher enters, and they are not counted: "(?:,\d+){0,300}" is taken. The limit is
//   this reading's own; PCRE2 compiles deeper copies.
//
// Meanings: characters are Unicode code points; "\d", "\w", "\s" and "\b" are ASCII's, as PCRE2 reads them without
// Unicode properties; "." is any character but the line terminators LF, CR, U+2028 and U+2029; "^" and "$" are the
// ends of the value; a back-reference to a group that is not set, or that comes later, matches the empty text; a
// group keeps what it took in an earlier turn of a repeat around it, where ECMAScript forgets it at each turn.

namespace {

constexpr char32_t kLastCharacter = 0x10FFFF;
constexpr char32_t kLastUnit = 0xFFFF;  // of UTF-16, which ECMAScript's expressions read
constexpr uint64_t kMostRepeats = 65'535;
constexpr int kMostNesting = 250;
constexpr char32_t kFirstListedCharacter = 256;  // PCRE2 keeps a class's characters below it in a bitmap
constexpr uint64_t kRunLength = 1'024;           // characters of a class that the matcher reads between callouts

// Strict UTF-8: no overlong forms, surrogates or characters past U+10FFFF.
std::optional<std::u32string> code_points(std::string_view text) {
    std::u32string characters;
    for (std::size_t at = 0; at < text.size();) {
        const auto lead = static_cast<unsigned char>(text[at]);
        const std::size_t length = lead < 0x80   ? 1
                                   : lead < 0xC2 ? 0
                                   : lead < 0xE0 ? 2
                                   : lead < 0xF0 ? 3
                                   : lead < 0xF5 ? 4
                                                 : 0;
        if (length == 0 || at + length > text.size()) return std::nullopt;
        char32_t character = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t next = 1; next < length; ++next) {
            const auto byte = static_cast<unsigned char>(text[at + next]);
            if ((byte & 0xC0) != 0x80) return std::nullopt;
            character = character << 6 | (byte & 0x3F);
        }
        constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
        if (character < kLeast[length] || character > kLastCharacter || (character >= 0xD800 && character <= 0xDFFF)) {
            return std::nullopt;
        }
        characters += character;
        at += length;
    }
    return characters;
}

void append_utf8(std::string& text, char32_t character) {
    if (character < 0x80) {
        text += static_cast<char>(character);
        return;
    }
    const int continuations = character < 0x800 ? 1 : character < 0x10000 ? 2 : 3;
    constexpr unsigned char kLead[] = {0, 0xC0, 0xE0, 0xF0};
    text += static_cast<char>(kLead[continuations] | (character >> (6 * continuations)));
    for (int shift = 6 * (continuations - 1); shift >= 0; shift -= 6) {
        text += static_cast<char>(0x80 | ((character >> shift) & 0x3F));
    }
}

bool is_digit(char32_t c) {
    return c >= '0' && c <= '9';
}

bool is_ascii_letter(char32_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

int hex_digit(char32_t c) {
    if (is_digit(c)) return static_cast<int>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
    return -1;
}

bool is_class_escape(char32_t c) {
    return std::u32string_view(U"dDsSwW").find(c) != std::u32string_view::npos;
}

// One character as PCRE2 reads it in and out of classes alike, never as the start of anything: ASCII letters and
// digits as they are, other printable ASCII escaped, controls in hex, the rest as UTF-8.
void append_literal(std::string& text, char32_t character) {
    if (character < 0x80 && (is_ascii_letter(character) || is_digit(character))) {
        text += static_cast<char>(character);
    } else if (character >= 0x20 && character < 0x7F) {
        text += '\\';
        text += static_cast<char>(character);
    } else if (character < 0x80) {
        constexpr char kHex[] = "0123456789abcdef";
        text += "\\x";
        text += kHex[character >> 4];
        text += kHex[character & 0xF];
    } else {
        append_utf8(text, character);
    }
}

struct Repeat {
    uint64_t least;
    std::optional<uint64_t> most;  // none: no bound
    std::size_t end;
};

// The copies of a group that PCRE2 nests for the repeat written after it, such as "{2,9}": each past the least is
// optional and holds the next, so that leaving the innermost passes the end of each.
uint64_t nested_copies(std::string_view repeat) {
    if (repeat.ends_with('?') && repeat.size() > 1) repeat.remove_suffix(1);  // lazy
    const std::size_t comma = repeat.find(',');
    if (repeat.size() < 4 || repeat.front() != '{' || comma == std::string_view::npos || repeat[comma + 1] == '}') {
        return 0;
    }
    const uint64_t least = std::stoull(std::string(repeat.substr(1, comma - 1)));
    const uint64_t most = std::stoull(std::string(repeat.substr(comma + 1)));
    return most > 1 ? most - least : 0;
}

// A class member: a character, or one of the class escapes.
struct ClassAtom {
    char32_t character = 0;
    char32_t escape = 0;
};

// A back-reference to a group, where it is written.
struct Reference {
    uint64_t group;
    std::size_t at;
};

// A repeat of at most one turn over an atom that can match nothing, where the atom is written, and its groups:
// after the last group before it, and the last.
struct SingleTurn {
    std::pair<std::size_t, std::size_t> span;
    std::pair<uint64_t, uint64_t> groups;
};

// The turns that a repeat allows.
struct Turns {
    uint64_t least;
    bool varies;       // it may take more than the least
    bool at_most_one;  // "?" or "{0,1}"
};

class Translation {
public:
    explicit Translation(std::u32string_view source) : in_(source) {}

    std::optional<PcrePattern> run() {
        if (!disjunction() || !at_end() || highest_reference_ > groups_ || refers_to_unsure_group())
            return std::nullopt;
        PcrePattern pattern{.text = std::move(out_), .reading_costs = {}, .ending_costs = {}};
        pattern.reading_costs.assign(pattern.text.size() + 1, 1);
        for (const auto& [place, cost] : class_costs_) pattern.reading_costs[place] = cost;
        for (const std::size_t place : wide_repeats_) pattern.reading_costs[place] = kWideCharacterReadingCost;
        pattern.ending_costs.assign(pattern.text.size() + 1, 1);
        for (const auto& [place, cost] : class_ends_) pattern.ending_costs[place] = cost;
        pattern.step_costs.assign(pattern.text.size() + 1, 1);
        for (const auto& [place, cost] : step_costs_) pattern.step_costs[place] += cost - 1;
        return pattern;
    }

private:
    bool at_end() const { return at_ >= in_.size(); }
    bool next_is(std::u32string_view text) const { return in_.substr(at_, text.size()) == text; }

    // Each of these leaves in `nullable_` whether what it read can match the empty text.
    bool disjunction() {
        if (!alternative()) return false;
        bool nullable = nullable_;
        while (next_is(U"|")) {
            ++at_;
            out_ += '|';
            if (!alternative()) return false;
            nullable = nullable || nullable_;
        }
        nullable_ = nullable;
        return true;
    }

    bool alternative() {
        bool nullable = true;
        while (!at_end() && !next_is(U"|") && !next_is(U")")) {
            if (!term()) return false;
            nullable = nullable && nullable_;
        }
        nullable_ = nullable;
        return true;
    }

    // An assertion, which may not be repeated, or an atom and its repeat.
    bool term() {
        if (next_is(U"^") || next_is(U"$")) {
            out_ += static_cast<char>(in_[at_++]);
            nullable_ = true;
            return !repeat_follows();
        }
        if (next_is(U"\\b") || next_is(U"\\B")) {
            out_ += '\\';
            out_ += static_cast<char>(in_[at_ + 1]);
            at_ += 2;
            nullable_ = true;
            return !repeat_follows();
        }
        if (next_is(U"(?=") || next_is(U"(?!")) {
            const bool positive = in_[at_ + 2] == '=';
            out_ += "(?";
            out_ += static_cast<char>(in_[at_ + 2]);
            at_ += 3;
            const uint64_t groups_before = groups_;
            const uint64_t emptiable_before = emptiable_repeats_;
            if (!group_rest()) return false;
            if (positive && emptiable_repeats_ > emptiable_before) unsure_groups_.emplace_back(groups_before, groups_);
            if (positive) lookahead_groups_ += groups_ - groups_before;
            nullable_ = true;
            return !repeat_follows();
        }
        const std::size_t start = out_.size();
        const std::size_t source_start = at_;
        const uint64_t groups_before = groups_;
        const uint64_t lookahead_groups_before = lookahead_groups_;
        if (!atom()) return false;
        const std::size_t atom_end = out_.size();
        const std::size_t source_end = at_;
        const bool atom_nullable = nullable_;
        if (!repeat()) return false;
        if (turns_) {
            note_turns({source_start, source_end}, groups_before, lookahead_groups_ > lookahead_groups_before);
            const bool more_than_one = turns_->varies ? !turns_->at_most_one : turns_->least > 1;
            if (more_than_one) repeated_spans_.emplace_back(source_start, source_end);
        }
        if (!class_costs_.empty() && class_costs_.back().first == start) {
            if (class_costs_.back().second > 1) write_in_runs(start, atom_end);
            class_ends_.emplace_back(out_.size(), class_costs_.back().second);  // the class and its repeat
        } else if (static_cast<unsigned char>(out_[start]) >= 0xC0 && out_.size() > atom_end) {
            wide_repeats_.push_back(start);  // a character of more than a byte, repeated
            class_ends_.emplace_back(out_.size(), kWideCharacterReadingCost);
        }
        return count_copies(start, atom_end, atom_nullable);
    }

    // PCRE2 reads a repeat of a class in one item, where nothing can stop it, and one without bound reads as far as
    // the value goes: millions of characters, each checked against each member. A greedy one is written as runs of a
    // fixed length and a last run of fewer, which take the same lengths in the same order, with the matcher calling
    // out between the runs.
    void write_in_runs(std::size_t start, std::size_t atom_end) {
        const std::string repeat = out_.substr(atom_end);
        uint64_t least = 0;
        if (repeat == "+") {
            least = 1;
        } else if (repeat.size() > 3 && repeat.front() == '{' && repeat.ends_with(",}")) {
            least = std::stoull(repeat.substr(1, repeat.size() - 3));
        } else if (repeat != "*") {
            return;  // bounded, or lazy: the matcher calls out for what follows at each character it takes
        }
        const std::string members = out_.substr(start, atom_end - start);
        const uint32_t cost = class_costs_.back().second;
        class_costs_.pop_back();
        out_.resize(start);
        const auto write = [&](const std::string& count) {
            class_costs_.emplace_back(out_.size(), cost);
            out_ += members + count;
        };
        if (least > 0) write(least == 1 ? "" : '{' + std::to_string(least) + '}');
        out_ += "(?:";
        write('{' + std::to_string(kRunLength) + '}');
        out_ += ")*";
        write("{0," + std::to_string(kRunLength - 1) + '}');
    }

    bool atom() {
        const char32_t c = in_[at_];
        switch (c) {
            case '.': return any_character();
            case '(': return group();
            case '[': return character_class();
            case '\\': return atom_escape();
            case '*':
            case '+':
            case '?': return false;  // a repeat of nothing
            case '{':
                if (braced_repeat()) return false;
                break;
            default: break;
        }
        ++at_;
        append_literal(out_, c);
        nullable_ = false;
        return true;
    }

    // A repeat whose atom can match nothing and that may take more turns than its least makes what the atom's groups
    // hold unsure (see above), but for one of at most a turn over an atom that sets no group in a lookahead, outside
    // any repeat of more turns: that turn overwrites no earlier one, and where it matches nothing its groups hold the
    // empty text, as an unset group reads. A lookahead around it still finds another match first. A repeat that may
    // take no turn can match nothing itself.
    void note_turns(std::pair<std::size_t, std::size_t> span, uint64_t groups_before, bool sets_groups_in_lookahead) {
        if (nullable_ && turns_->varies) {
            ++emptiable_repeats_;
            if (!turns_->at_most_one || sets_groups_in_lookahead) {
                unsure_groups_.emplace_back(groups_before, groups_);
            } else {
                single_turns_.push_back({.span = span, .groups = {groups_before, groups_}});
            }
        }
        if (turns_->least == 0) nullable_ = true;
    }

    // The groups of a single turn over an atom that can match nothing are unsure after all where a repeat of more
    // turns holds it, or where it holds such a repeat of a group: the turns of either keep what an earlier one took
    // (see below), and which turn the single one takes then matters.
    void note_repeated_single_turns() {
        const auto holds_group = [&](const std::pair<std::size_t, std::size_t>& span) {
            return std::any_of(group_starts_.begin() + 1, group_starts_.end(),
                               [&](std::size_t at) { return span.first <= at && at < span.second; });
        };
        for (const SingleTurn& turn : single_turns_) {
            const bool repeated = std::ranges::any_of(repeated_spans_, [&](const auto& span) {
                return span.first <= turn.span.first && turn.span.first < span.second;
            });
            const bool repeats_a_group = std::ranges::any_of(repeated_spans_, [&](const auto& span) {
                return turn.span.first <= span.first && span.second <= turn.span.second && holds_group(span);
            });
            if (repeated || repeats_a_group) unsure_groups_.push_back(turn.groups);
        }
    }

    bool refers_to_unsure_group() {
        note_repeated_single_turns();
        std::vector<int> opened(groups_ + 2, 0);  // how many of the unsure stretches begin at each group, less ends
        for (const auto& [before, last] : unsure_groups_) {
            ++opened[before + 1];
            --opened[last + 1];
        }
        std::vector<bool> unsure(groups_ + 1, false);
        int open = 0;
        for (uint64_t group = 1; group <= groups_; ++group) {
            open += opened[group];
            unsure[group] = open > 0;
        }
        return std::ranges::any_of(references_, [&](const Reference& reference) {
            return reference.group <= groups_ && unsure[reference.group] && !always_empty(reference);
        });
    }

    // A reference before its group reads the empty text, but in a later turn of a repeat that holds them both.
    bool always_empty(const Reference& reference) const {
        const std::size_t group_at = group_starts_[reference.group];
        if (group_at < reference.at) return false;
        return std::ranges::none_of(repeated_spans_, [&](const std::pair<std::size_t, std::size_t>& span) {
            return span.first <= reference.at && group_at < span.second;
        });
    }

    // Any character but a line terminator.
    bool any_character() {
        ++at_;
        nullable_ = false;
        begin_class();
        out_ += "[^\\x0a\\x0d";
        append_utf8(out_, 0x2028);
        append_utf8(out_, 0x2029);
        out_ += ']';
        end_class(2, 0);
        return true;
    }

    bool group() {
        if (next_is(U"(?:")) {
            at_ += 3;
            out_ += "(?:";
        } else if (next_is(U"(?")) {
            return false;
        } else {
            group_starts_.push_back(at_);
            ++at_;
            ++groups_;
            out_ += '(';
        }
        return group_rest();
    }

    // What follows a group's opening: its alternatives and its ")".
    bool group_rest() {
        if (++depth_ > kMostNesting) return false;
        const uint64_t outside = deepest_;
        deepest_ = 0;
        if (!disjunction() || !next_is(U")")) return false;
        --depth_;
        ++at_;
        out_ += ')';
        group_nesting_ = deepest_ + 1;
        deepest_ = std::max(outside, group_nesting_);
        return group_nesting_ <= kMostNesting;
    }

    // The copies of a repeated group that PCRE2 nests, each in the one before, and what leaving them costs: the
    // matcher passes the end of each copy on its way out to what follows the group, with no callout between. Only a
    // group that can match nothing can enter its copies without taking the value's characters, so only its copies are
    // nesting: a list such as "(?:,\d+){0,300}" enters no more copies than the value has characters.
    bool count_copies(std::size_t start, std::size_t atom_end, bool atom_nullable) {
        if (out_[start] != '(') return true;
        const uint64_t copies = nested_copies(std::string_view(out_).substr(atom_end));
        const uint64_t nesting = group_nesting_ + (atom_nullable ? copies : 0);
        if (nesting > kMostNesting) return false;
        deepest_ = std::max(deepest_, nesting);
        if (copies > 0) step_costs_.emplace_back(out_.size(), step_cost_after_copies(copies));
        return true;
    }

    bool repeat_follows() const {
        if (next_is(U"*") || next_is(U"+") || next_is(U"?")) return true;
        return next_is(U"{") && braced_repeat();
    }

    // "{n}", "{n,}" or "{n,m}" at the place; none when it reads as anything else.
    std::optional<Repeat> braced_repeat() const {
        std::size_t place = at_ + 1;
        const auto number = [&]() -> std::optional<uint64_t> {
            const std::size_t start = place;
            uint64_t value = 0;
            for (; place < in_.size() && is_digit(in_[place]); ++place) {
                value = std::min<uint64_t>(value * 10 + (in_[place] - '0'), kMostRepeats + 1);
            }
            return place > start ? std::optional(value) : std::nullopt;
        };
        const auto least = number();
        if (!least) return std::nullopt;
        std::optional<uint64_t> most = least;
        if (place < in_.size() && in_[place] == ',') {
            ++place;
            most = number();
        }
        if (place >= in_.size() || in_[place] != '}') return std::nullopt;
        return Repeat{.least = *least, .most = most, .end = place + 1};
    }

    // The repeat of the atom just read, when one follows, with its "?" that makes it lazy.
    bool repeat() {
        turns_.reset();
        if (next_is(U"*") || next_is(U"+") || next_is(U"?")) {
            turns_ = Turns{.least = in_[at_] == '+' ? 1U : 0U, .varies = true, .at_most_one = in_[at_] == '?'};
            out_ += static_cast<char>(in_[at_++]);
        } else if (next_is(U"{")) {
            const auto repeat = braced_repeat();
            if (!repeat) return true;  // the "{" stands for itself, as the next atom
            const bool bounded = repeat->most.has_value();
            if (repeat->least > kMostRepeats ||
                (bounded && (*repeat->most > kMostRepeats || *repeat->most < repeat->least))) {
                return false;
            }
            out_ += '{' + std::to_string(repeat->least);
            if (!bounded || *repeat->most != repeat->least)
                out_ += ',' + (bounded ? std::to_string(*repeat->most) : "");
            out_ += '}';
            at_ = repeat->end;
            turns_ = Turns{.least = repeat->least,
                           .varies = !bounded || *repeat->most != repeat->least,
                           .at_most_one = bounded && *repeat->most == 1 && repeat->least == 0};
        } else {
            return true;
        }
        if (next_is(U"?")) {
            ++at_;
            out_ += '?';
        }
        return true;
    }

    bool atom_escape() {
        ++at_;  // the "\\"
        if (at_end()) return false;
        const char32_t e = in_[at_];
        nullable_ = false;
        if (is_class_escape(e)) {
            ++at_;
            out_ += '\\';
            out_ += static_cast<char>(e);
            return true;
        }
        if (is_digit(e) && e != '0') {
            const std::size_t reference_at = at_ - 1;
            uint64_t group = 0;
            for (; !at_end() && is_digit(in_[at_]); ++at_)
                group = std::min<uint64_t>(group * 10 + (in_[at_] - '0'), UINT32_MAX);
            highest_reference_ = std::max(highest_reference_, group);
            references_.push_back({.group = group, .at = reference_at});
            out_ += "\\g{" + std::to_string(group) + '}';
            nullable_ = true;
            return true;
        }
        const auto character = character_escape();
        if (!character) return false;
        append_literal(out_, *character);
        return true;
    }

    // The character of an escape that stands for one, in and out of classes; the place is after the "\".
    std::optional<char32_t> character_escape() {
        if (at_end()) return std::nullopt;
        const char32_t e = in_[at_++];
        switch (e) {
            case 'f': return 0x0C;
            case 'n': return 0x0A;
            case 'r': return 0x0D;
            case 't': return 0x09;
            case 'v': return 0x0B;
            case 'c':
                if (at_end() || !is_ascii_letter(in_[at_])) return std::nullopt;
                return in_[at_++] % 32;
            case '0':
                if (!at_end() && is_digit(in_[at_])) return std::nullopt;
                return 0;
            case 'x': return hex_digits(2);
            case 'u': return unicode_escape();
            default: break;
        }
        if (e >= 0x80 || is_ascii_letter(e) || is_digit(e) || e == '_') return std::nullopt;
        return e;  // an identity escape
    }

    std::optional<char32_t> hex_digits(std::size_t count) {
        if (at_ + count > in_.size()) return std::nullopt;
        char32_t value = 0;
        for (std::size_t digit = 0; digit < count; ++digit) {
            const int nibble = hex_digit(in_[at_ + digit]);
            if (nibble < 0) return std::nullopt;
            value = value * 16 + static_cast<char32_t>(nibble);
        }
        at_ += count;
        return value;
    }

    std::optional<char32_t> unicode_escape() {
        const auto unit = hex_digits(4);
        if (!unit || *unit < 0xD800 || *unit > 0xDFFF) return unit;
        if (*unit >= 0xDC00 || !next_is(U"\\u")) return std::nullopt;
        at_ += 2;
        const auto low = hex_digits(4);
        if (!low || *low < 0xDC00 || *low > 0xDFFF) return std::nullopt;
        return 0x10000 + ((*unit - 0xD800) << 10) + (*low - 0xDC00);
    }

    bool character_class() {
        ++at_;  // the "["
        nullable_ = false;
        const bool negated = next_is(U"^");
        if (negated) ++at_;
        begin_class();
        out_ += negated ? "[^" : "[";
        std::size_t listed_characters = 0;  // what PCRE2 keeps in its list, which it reads one by one
        std::size_t listed_ranges = 0;
        bool empty = true;
        while (!next_is(U"]")) {
            const auto low = class_atom();
            if (!low) return false;
            empty = false;
            if (next_is(U"-") && at_ + 1 < in_.size() && in_[at_ + 1] != ']') {
                ++at_;
                const auto high = class_atom();
                if (!high || low->escape || high->escape || low->character > high->character ||
                    high->character > kLastUnit) {  // the low end is then past it too
                    return false;
                }
                append_literal(out_, low->character);
                out_ += '-';
                append_literal(out_, high->character);
                if (high->character >= kFirstListedCharacter) ++listed_ranges;
            } else if (low->escape) {
                out_ += '\\';
                out_ += static_cast<char>(low->escape);
                if (low->escape == 'D' || low->escape == 'S' || low->escape == 'W')
                    ++listed_ranges;  // all of the list's range
            } else {
                append_literal(out_, low->character);
                if (low->character >= kFirstListedCharacter) ++listed_characters;
            }
        }
        ++at_;
        if (empty) {  // "[]" matches nothing, and "[^]" every character
            out_.resize(class_start_);
            out_ += negated ? "[" : "[^";
            out_ += "\\x00-";
            append_utf8(out_, kLastCharacter);
            listed_characters = 0;
            listed_ranges = 1;
        }
        out_ += ']';
        end_class(listed_characters, listed_ranges);
        return true;
    }

    std::optional<ClassAtom> class_atom() {
        if (at_end()) return std::nullopt;
        const char32_t c = in_[at_++];
        if (c != '\\') return ClassAtom{.character = c};
        if (!at_end() && is_class_escape(in_[at_])) return ClassAtom{.escape = in_[at_++]};
        if (next_is(U"b")) {
            ++at_;
            return ClassAtom{.character = 0x08};  // backspace, in a class
        }
        const auto character = character_escape();
        if (!character) return std::nullopt;
        return ClassAtom{.character = *character};
    }

    void begin_class() { class_start_ = out_.size(); }
    void end_class(std::size_t listed_characters, std::size_t listed_ranges) {
        class_costs_.emplace_back(class_start_, class_reading_cost(listed_characters, listed_ranges));
    }

    std::u32string_view in_;
    std::size_t at_ = 0;
    std::string out_;
    std::vector<std::pair<std::size_t, uint32_t>> class_costs_;
    std::vector<std::pair<std::size_t, uint32_t>> class_ends_;
    std::vector<std::size_t> wide_repeats_;
    std::size_t class_start_ = 0;
    int depth_ = 0;               // as written
    uint64_t deepest_ = 0;        // the nesting of the copies too, at the place's level
    uint64_t group_nesting_ = 0;  // of the group just read
    std::vector<std::pair<std::size_t, uint32_t>> step_costs_;
    uint64_t groups_ = 0;
    uint64_t highest_reference_ = 0;
    std::vector<Reference> references_;
    std::vector<std::size_t> group_starts_ = {0};                      // where each group opens, from group 1
    std::vector<std::pair<std::size_t, std::size_t>> repeated_spans_;  // atoms that may take more than one turn
    std::vector<SingleTurn> single_turns_;
    uint64_t lookahead_groups_ = 0;  // groups inside a positive lookahead
    bool nullable_ = false;
    std::optional<Turns> turns_;  // of the repeat just read
    uint64_t emptiable_repeats_ = 0;
    std::vector<std::pair<uint64_t, uint64_t>> unsure_groups_;  // after the last group before each, and the last
};

}  // namespace

std::optional<PcrePattern> pcre_pattern_of(std::string_view expression) {
    const auto characters = code_points(expression);
    if (!characters) return std::nullopt;
    return Translation(*characters).run();
}
