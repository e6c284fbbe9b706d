// Searches for the regex rules that take longest for each step that they are charged: it writes expressions from the
// grammar that rules are read by, with values that each fails late, then changes the costliest that it found, and
// prints the costliest ten beside the shape that the charges are reckoned by. What is timed is what a reply pays for
// each of its properties: the rule's compile and the match of its value. The same on every run but for the clock,
// which ranks what it finds.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "gui/settings/model/ecmascript_pattern.h"
#include "gui/settings/model/regex_match.h"

namespace {

using Clock = std::chrono::steady_clock;
using Random = std::mt19937_64;

constexpr uint64_t kSeed = 0x5EA7C4;
constexpr std::size_t kLongestExpression = 64;  // bytes
constexpr std::size_t kLongestValue = 70'000;   // characters that a value is written out to, at most
constexpr uint64_t kLongestCount = 65'535;      // of a repeat
constexpr uint64_t kLeastSteps = 16;            // of a property worth timing: below, the clock's own cost is most
constexpr uint64_t kStepsToTime = 150'000;      // each time a value is tried
constexpr auto kTimeToTry = std::chrono::milliseconds(2);
constexpr auto kLongestTry = std::chrono::milliseconds(10);
constexpr int kWritten = 1'500;         // expressions written at first
constexpr double kReferredShare = 0.3;  // of them with a repeated reference after a group, where they hold one
constexpr int kGenerations = 25;        // of changes to the costliest
constexpr std::size_t kParents = 16;
constexpr int kChildren = 4;      // of each parent, each generation
constexpr int kRoundsToRank = 3;  // timings of the costliest value of each expression, of which the best ranks it
constexpr std::size_t kShown = 10;
constexpr std::size_t kShownOfEachWork = 3;  // beside them, the costliest of each kind of work

// One item of an expression with its repeat, or a sequence of alternatives.
struct Node {
    enum class Kind { Character, Any, Class, Escape, Assertion, Group, Lookahead, Reference } kind = Kind::Character;
    std::string text;                             // of a character, class, escape, assertion or reference's number
    bool capturing = false;                       // a group
    bool negative = false;                        // a lookahead
    std::vector<std::vector<Node>> alternatives;  // of a group or lookahead
    // The repeat, none when `most` is 1 and `least` 1.
    uint64_t least = 1;
    uint64_t most = 1;  // kUnbounded for none
    bool lazy = false;
    std::string repeat_text;  // as written: "*", "{2,}", "{3}"...
    int number = 0;           // of a capturing group, from 1, given as written
};

constexpr uint64_t kUnbounded = UINT64_MAX;

std::string utf8(char32_t character) {
    std::string text;
    if (character < 0x80) {
        text += static_cast<char>(character);
    } else if (character < 0x800) {
        text += static_cast<char>(0xC0 | character >> 6);
        text += static_cast<char>(0x80 | (character & 0x3F));
    } else if (character < 0x10000) {
        text += static_cast<char>(0xE0 | character >> 12);
        text += static_cast<char>(0x80 | (character >> 6 & 0x3F));
        text += static_cast<char>(0x80 | (character & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | character >> 18);
        text += static_cast<char>(0x80 | (character >> 12 & 0x3F));
        text += static_cast<char>(0x80 | (character >> 6 & 0x3F));
        text += static_cast<char>(0x80 | (character & 0x3F));
    }
    return text;
}

// Characters of one, two, three and four bytes; "a" most of all, so that items meet.
const std::vector<std::string> kCharacters = {"a", "a", "a",        "b",          "i",          "0",
                                              "-", " ", utf8(0xE9), utf8(0x4E01), utf8(0x1F600)};
const std::vector<std::string> kClassMembers = {"a",
                                                "b",
                                                "i",
                                                "a-z",
                                                "0-9",
                                                "\\d",
                                                "\\w",
                                                "\\s",
                                                "\\D",
                                                "\\W",
                                                "\\S",
                                                "\\b",
                                                "-",
                                                utf8(0xE9),
                                                utf8(0x4E01),
                                                utf8(0x100) + "-" + utf8(0x1FF),
                                                utf8(0x4E00) + "-" + utf8(0x9FFF),
                                                "\\u4e02",
                                                "\\x41-\\x5A",
                                                utf8(0x1F600)};
const std::vector<std::string> kEscapes = {"\\d", "\\w", "\\s", "\\D", "\\W", "\\S", "\\n", "\\x61", "\\u4e01"};
const std::vector<std::string> kAssertions = {"^", "$", "\\b", "\\B"};
// What a value may hold where an item takes a character of its choice, tried in this order.
const std::vector<std::string> kSamples = {"a", "i", "0", " ", "!", utf8(0xE9), utf8(0x4E01), utf8(0x1F600), "\n"};

template <typename List>
const auto& pick(Random& random, const List& list) {
    return list[std::uniform_int_distribution<std::size_t>(0, list.size() - 1)(random)];
}

bool chance(Random& random, double probability) {
    return std::uniform_real_distribution<double>(0, 1)(random) < probability;
}

// Mostly small, now and then up to the largest count.
uint64_t count(Random& random) {
    const double roll = std::uniform_real_distribution<double>(0, 1)(random);
    if (roll < 0.6) return std::uniform_int_distribution<uint64_t>(0, 5)(random);
    if (roll < 0.85) return std::uniform_int_distribution<uint64_t>(0, 300)(random);
    const double power = std::uniform_real_distribution<double>(0, 16)(random);
    return std::min<uint64_t>(kLongestCount, static_cast<uint64_t>(std::pow(2.0, power)));
}

void set_repeat(Node& node, Random& random) {
    node.lazy = false;
    switch (std::uniform_int_distribution<int>(0, 8)(random)) {
        case 0:
        case 1: node.least = 1, node.most = 1, node.repeat_text.clear(); return;
        case 2: node.least = 0, node.most = kUnbounded, node.repeat_text = "*"; break;
        case 3: node.least = 1, node.most = kUnbounded, node.repeat_text = "+"; break;
        case 4: node.least = 0, node.most = 1, node.repeat_text = "?"; break;
        case 5:
            node.least = node.most = count(random), node.repeat_text = '{' + std::to_string(node.least) + '}';
            break;
        case 6:
            node.least = count(random), node.most = kUnbounded;
            node.repeat_text = '{' + std::to_string(node.least) + ",}";
            break;
        default: {
            uint64_t low = count(random);
            uint64_t high = count(random);
            if (low > high) std::swap(low, high);
            node.least = low, node.most = high;
            node.repeat_text = '{' + std::to_string(low) + ',' + std::to_string(high) + '}';
        }
    }
    node.lazy = chance(random, 0.25);
}

std::vector<Node> sequence(Random& random, int depth);

Node item(Random& random, int depth) {
    Node node;
    const int roll = std::uniform_int_distribution<int>(0, depth > 6 ? 5 : 9)(random);
    switch (roll) {
        case 0:
        case 1: node.kind = Node::Kind::Character, node.text = pick(random, kCharacters); break;
        case 2: node.kind = Node::Kind::Any; break;
        case 3: {
            node.kind = Node::Kind::Class;
            node.text = chance(random, 0.3) ? "[^" : "[";
            const int members = std::uniform_int_distribution<int>(0, 4)(random);
            for (int member = 0; member < members; ++member) node.text += pick(random, kClassMembers);
            node.text += ']';
            break;
        }
        case 4: node.kind = Node::Kind::Escape, node.text = pick(random, kEscapes); break;
        case 5:
            node.kind = Node::Kind::Reference, node.text = std::to_string(std::uniform_int_distribution(1, 3)(random));
            break;
        case 6: node.kind = Node::Kind::Assertion, node.text = pick(random, kAssertions); return node;
        case 7:
            node.kind = Node::Kind::Lookahead, node.negative = chance(random, 0.4);
            node.alternatives.push_back(sequence(random, depth + 1));
            return node;
        default: {
            node.kind = Node::Kind::Group, node.capturing = chance(random, 0.4);
            const int alternatives = std::uniform_int_distribution<int>(1, 3)(random);
            for (int alternative = 0; alternative < alternatives; ++alternative) {
                node.alternatives.push_back(sequence(random, depth + 1));
            }
        }
    }
    set_repeat(node, random);
    return node;
}

std::vector<Node> sequence(Random& random, int depth) {
    std::vector<Node> items;
    const int length = std::uniform_int_distribution<int>(depth == 0 ? 1 : 0, 3)(random);
    for (int at = 0; at < length; ++at) items.push_back(item(random, depth));
    return items;
}

std::string written(const std::vector<std::vector<Node>>& alternatives);

std::string written(const Node& node) {
    std::string text;
    switch (node.kind) {
        case Node::Kind::Any: text = "."; break;
        case Node::Kind::Reference: text = "\\" + node.text; break;
        case Node::Kind::Group: text = (node.capturing ? "(" : "(?:") + written(node.alternatives) + ")"; break;
        case Node::Kind::Lookahead: return (node.negative ? "(?!" : "(?=") + written(node.alternatives) + ")";
        case Node::Kind::Assertion: return node.text;
        default: text = node.text;
    }
    return text + node.repeat_text + (node.lazy && !node.repeat_text.empty() ? "?" : "");
}

std::string written(const std::vector<std::vector<Node>>& alternatives) {
    std::string text;
    for (std::size_t at = 0; at < alternatives.size(); ++at) {
        if (at > 0) text += '|';
        for (const Node& node : alternatives[at]) text += written(node);
    }
    return text;
}

// Every node, so that one may be changed, with capturing groups numbered as written.
void collect(std::vector<std::vector<Node>>& alternatives, std::vector<Node*>& nodes, int& groups) {
    for (auto& items : alternatives) {
        for (Node& node : items) {
            nodes.push_back(&node);
            if (node.kind == Node::Kind::Group && node.capturing) node.number = ++groups;
            collect(node.alternatives, nodes, groups);
        }
    }
}

// A back-reference to a group that is not written is refused by the reader; one is made to refer to a group that is,
// or else to be a character.
void refer_to_written_groups(const std::vector<Node*>& nodes, int groups) {
    for (Node* node : nodes) {
        if (node->kind != Node::Kind::Reference) continue;
        if (groups == 0) {
            node->kind = Node::Kind::Character, node->text = "a";
        } else {
            node->text = std::to_string((std::stoi(node->text) - 1) % groups + 1);
        }
    }
}

// A value that the expression may match, with the choices that `random` makes; what a back-reference reads is what
// its group took last.
class Sampler {
public:
    explicit Sampler(Random& random) : random_(random) {}

    void write(const std::vector<std::vector<Node>>& alternatives, std::string& value) {
        if (alternatives.empty()) return;
        for (const Node& node : pick(random_, alternatives)) write(node, value);
    }

private:
    void write(const Node& node, std::string& value) {
        if (node.kind == Node::Kind::Assertion || node.kind == Node::Kind::Lookahead) return;
        uint64_t turns = node.least;
        if (node.most > node.least) {
            const uint64_t most = std::min<uint64_t>(node.most, node.least + kLongestValue);
            turns = chance(random_, 0.5) ? most : std::uniform_int_distribution<uint64_t>(node.least, most)(random_);
        }
        for (uint64_t turn = 0; turn < turns && characters_ < kLongestValue && turns_ < kLongestValue; ++turn) {
            ++turns_;
            once(node, value);
        }
    }

    void once(const Node& node, std::string& value) {
        std::string taken;
        switch (node.kind) {
            case Node::Kind::Character: taken = node.text; break;
            case Node::Kind::Reference: {
                const auto group = static_cast<std::size_t>(std::stoi(node.text));
                taken = group < groups_.size() ? groups_[group] : "";
                break;
            }
            case Node::Kind::Group: write(node.alternatives, taken); break;
            default: taken = sample_of(written(Node{.kind = node.kind, .text = node.text})); break;
        }
        if (node.kind == Node::Kind::Group && node.capturing) {
            if (groups_.size() <= static_cast<std::size_t>(node.number)) groups_.resize(node.number + 1);
            groups_[node.number] = taken;
        }
        characters_ += taken.size();
        value += taken;
    }

    // A character that the item takes, or none.
    std::string sample_of(const std::string& item) {
        static std::map<std::string, std::vector<std::string>> known;
        auto [place, fresh] = known.try_emplace(item);
        if (fresh) {
            for (const std::string& sample : kSamples) {
                if (matches_whole(item, sample)) place->second.push_back(sample);
            }
        }
        return place->second.empty() ? "" : pick(random_, place->second);
    }

    Random& random_;
    std::size_t characters_ = 0;
    std::size_t turns_ = 0;  // of all repeats, which may take nothing
    std::vector<std::string> groups_;
};

struct Found {
    std::string expression;
    std::string value;
    double nanoseconds_per_step = 0;
    uint64_t steps_per_property = 0;
    uint64_t compile_steps = 0;  // of those
    std::vector<std::vector<Node>> tree;

    // What is most of its charge: the compile, or the match, with back-references or without.
    enum class Work { Compiling, MatchingReferences, Matching };
    Work work() const {
        if (2 * compile_steps >= steps_per_property) return Work::Compiling;
        const bool references = std::ranges::adjacent_find(expression, [](char a, char b) {
                                    return a == '\\' && b >= '1' && b <= '9';
                                }) != expression.end();
        return references ? Work::MatchingReferences : Work::Matching;
    }
};

struct Timing {
    double nanoseconds_per_step;
    uint64_t steps_per_property;  // charged for the compile and the match of one
};

// Properties of the expression and the value, each compiled and matched as a reply's are, paid from one budget as a
// reply's are, until `steps` are charged or `least` has passed, whichever comes first. With `most`, a match is cut
// short past that time, as the clock is looked at now and then.
Timing time_properties(const std::string& expression, const std::string& value, uint64_t steps, Clock::duration least,
                       std::optional<Clock::duration> most = std::nullopt) {
    const auto start = Clock::now();
    uint32_t looks = 0;
    MatchBudget budget(steps, [&] { return most && (++looks & 1023) == 0 && Clock::now() - start > *most; });
    uint64_t properties = 0;
    uint64_t first = 0;
    Clock::duration spent{};
    try {
        do {
            const BudgetedExpression compiled(expression, budget);
            compiled.matches_whole(value, budget);
            if (++properties == 1) first = steps - budget.steps_left();
            spent = Clock::now() - start;
        } while (spent < least);
    } catch (const std::runtime_error&) {  // spent, or cut short
        spent = Clock::now() - start;
        if (properties == 0) first = steps - budget.steps_left();
    }
    const uint64_t charged = steps - budget.steps_left();
    return {
        .nanoseconds_per_step =
            charged == 0 ? 0 : std::chrono::duration<double, std::nano>(spent).count() / static_cast<double>(charged),
        .steps_per_property = first};
}

// The best of several timings, the one that other programs disturbed least.
Timing best_of(int rounds, const std::string& expression, const std::string& value, uint64_t steps,
               Clock::duration least, std::optional<Clock::duration> most = std::nullopt) {
    Timing best{.nanoseconds_per_step = 1e18, .steps_per_property = 0};
    for (int round = 0; round < rounds; ++round) {
        const Timing timing = time_properties(expression, value, steps, least, most);
        if (timing.nanoseconds_per_step < best.nanoseconds_per_step) best = timing;
    }
    return best;
}

// The values that fail late: each written as the expression may match it, as it is, with a character more that
// little takes, or with its last character other or gone; and each written again and again to a long value, as it is
// and with a character more, where a repeat around the expression's items, or of a back-reference, turns as often as
// the value lets it.
std::vector<std::string> values_for(std::vector<std::vector<Node>>& tree, Random& random) {
    std::vector<std::string> values;
    for (int sample = 0; sample < 3; ++sample) {
        std::string value;
        Sampler(random).write(tree, value);
        values.push_back(value);
        values.push_back(value + "i");
        values.push_back(value + "\n");
        if (!value.empty()) {  // a reply's values are whole UTF-8
            std::size_t last = value.size() - 1;
            while (last > 0 && (static_cast<unsigned char>(value[last]) & 0xC0) == 0x80) --last;
            values.push_back(value.substr(0, last));
            values.push_back(value.substr(0, last) + "i");
        }
        if (!value.empty() && value.size() < kLongestValue / 2) {
            const std::size_t length = chance(random, 0.5) ? kLongestValue
                                                           : std::uniform_int_distribution<std::size_t>(
                                                                 2 * value.size(), kLongestValue)(random);
            std::string written_again;
            while (written_again.size() + value.size() <= length) written_again += value;
            values.push_back(written_again);
            values.push_back(written_again + "i");
        }
    }
    std::ranges::sort(values);
    values.erase(std::unique(values.begin(), values.end()), values.end());
    return values;
}

// The expression with its costliest value a charged step; none when the reader refuses it or no value makes a
// property worth timing. Each value is timed once, and the costliest again, so that a timing that another program
// slowed does not rank the expression.
std::optional<Found> try_expression(std::vector<std::vector<Node>> tree, Random& random) {
    std::vector<Node*> nodes;
    int groups = 0;
    collect(tree, nodes, groups);
    refer_to_written_groups(nodes, groups);
    Found found{.expression = written(tree)};
    if (found.expression.size() > kLongestExpression || !pcre_pattern_of(found.expression)) return std::nullopt;
    MatchBudget compiling(UINT64_MAX);
    const BudgetedExpression compiled(found.expression, compiling);
    found.compile_steps = UINT64_MAX - compiling.steps_left();
    for (const std::string& value : values_for(tree, random)) {
        const Timing timing = time_properties(found.expression, value, kStepsToTime, kTimeToTry, kLongestTry);
        if (timing.steps_per_property < kLeastSteps) continue;
        if (timing.nanoseconds_per_step > found.nanoseconds_per_step) {
            found.value = value;
            found.nanoseconds_per_step = timing.nanoseconds_per_step;
            found.steps_per_property = timing.steps_per_property;
        }
    }
    if (found.nanoseconds_per_step == 0) return std::nullopt;
    const Timing again = best_of(kRoundsToRank, found.expression, found.value, kStepsToTime, kTimeToTry, kLongestTry);
    found.nanoseconds_per_step = std::min(found.nanoseconds_per_step, again.nanoseconds_per_step);
    found.tree = std::move(tree);
    return found;
}

// The written count of a repeat.
void write_repeat(Node& node) {
    const std::string least = std::to_string(node.least);
    if (node.most == kUnbounded) {
        node.repeat_text = '{' + least + ",}";
    } else if (node.most == node.least) {
        node.repeat_text = '{' + least + '}';
    } else {
        node.repeat_text = '{' + least + ',' + std::to_string(node.most) + '}';
    }
}

// Where a capturing group lies: the items that hold it, and its place among them.
void find_groups(std::vector<std::vector<Node>>& alternatives,
                 std::vector<std::pair<std::vector<Node>*, std::size_t>>& places) {
    for (auto& items : alternatives) {
        for (std::size_t at = 0; at < items.size(); ++at) {
            if (items[at].kind == Node::Kind::Group && items[at].capturing) places.emplace_back(&items, at);
            find_groups(items[at].alternatives, places);
        }
    }
}

// A back-reference to a capturing group, numbered as written, just after it, repeated as often as a value may let it:
// each turn compares what the group took again.
void refer_after_a_group(std::vector<std::vector<Node>>& tree, Random& random) {
    std::vector<std::pair<std::vector<Node>*, std::size_t>> places;
    find_groups(tree, places);
    if (places.empty()) return;
    const auto [items, at] = pick(random, places);  // numbered as written, by `collect`
    Node reference{.kind = Node::Kind::Reference, .text = std::to_string((*items)[at].number)};
    switch (std::uniform_int_distribution<int>(0, 3)(random)) {
        case 0: reference.least = 0, reference.most = kUnbounded, reference.repeat_text = "*"; break;
        case 1: reference.least = 1, reference.most = kUnbounded, reference.repeat_text = "+"; break;
        default: {
            const auto turns =
                static_cast<uint64_t>(std::pow(2.0, std::uniform_real_distribution<double>(4, 16)(random)));
            reference.least = reference.most = std::min(kLongestCount, turns);
            if (chance(random, 0.3)) reference.most = kUnbounded;
            write_repeat(reference);
        }
    }
    items->insert(items->begin() + static_cast<std::ptrdiff_t>(at) + 1, reference);
}

// One change to one node: its repeat or its count, the node itself, a group around it, an item or an alternative
// more in it, or the removal of an item; or a repeated back-reference after a group.
std::vector<std::vector<Node>> changed(std::vector<std::vector<Node>> tree, Random& random) {
    std::vector<Node*> nodes;
    int groups = 0;
    collect(tree, nodes, groups);
    if (nodes.empty()) return tree;
    Node& node = *pick(random, nodes);
    switch (std::uniform_int_distribution<int>(0, 7)(random)) {
        case 0:
        case 1:
            if (node.kind != Node::Kind::Assertion && node.kind != Node::Kind::Lookahead) {
                if (chance(random, 0.5) && node.most != kUnbounded && node.most > node.least) {
                    node.most = std::min<uint64_t>(kLongestCount, node.most * 2 + 1);  // more copies
                    write_repeat(node);
                } else if (chance(random, 0.5) && !node.repeat_text.empty() && node.repeat_text != "?") {
                    // more turns: a least count doubled, or one for a repeat that had none
                    node.least = std::min<uint64_t>(kLongestCount, node.least * 2 + 1);
                    if (node.most != kUnbounded)
                        node.most = std::max(node.least, std::min(kLongestCount, node.most * 2 + 1));
                    write_repeat(node);
                } else {
                    set_repeat(node, random);
                }
            }
            break;
        case 2: node = item(random, 3); break;
        case 3: {
            Node group{.kind = Node::Kind::Group, .capturing = chance(random, 0.4)};
            group.alternatives.push_back({node});
            if (chance(random, 0.3)) group.alternatives.push_back(sequence(random, 3));
            set_repeat(group, random);
            node = group;
            break;
        }
        case 4:
            if (!node.alternatives.empty()) {
                const auto at = std::uniform_int_distribution<std::size_t>(0, node.alternatives.size() - 1)(random);
                node.alternatives[at].push_back(item(random, 3));
            }
            break;
        case 5:
            if (!node.alternatives.empty()) node.alternatives.push_back(sequence(random, 3));
            break;
        case 6: refer_after_a_group(tree, random); break;
        default:
            if (!node.alternatives.empty() && !node.alternatives.front().empty()) {
                node.alternatives.front().pop_back();
            }
    }
    if (chance(random, 0.15)) tree.push_back(sequence(random, 1));  // an alternative that the value may take
    return tree;
}

std::string shown(const std::string& text) {
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
            out += c;
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            out += escaped;
        }
    }
    return out;
}

std::string shown_value(const std::string& value) {
    if (value.size() <= 24) return '"' + shown(value) + '"';
    return '"' + shown(value.substr(0, 8)) + "\"..." + std::to_string(value.size()) + " bytes...\"" +
           shown(value.substr(value.size() - 8)) + '"';
}

void keep(std::vector<Found>& pool, Found found) {
    for (const Found& other : pool) {
        if (other.expression == found.expression) return;
    }
    pool.push_back(std::move(found));
    std::ranges::sort(pool,
                      [](const Found& a, const Found& b) { return a.nanoseconds_per_step > b.nanoseconds_per_step; });
}

constexpr Found::Work kWorks[] = {Found::Work::Compiling, Found::Work::MatchingReferences, Found::Work::Matching};

// The costliest of the pool of each kind of work alike, so that one kind that costs more than another does not crowd
// the other out: the first of them change into what the search has not tried.
std::vector<Found> parents_of(const std::vector<Found>& pool) {
    std::vector<Found> parents;
    for (const Found::Work work : kWorks) {
        std::size_t taken = 0;
        for (const Found& found : pool) {
            if (found.work() == work && taken++ < kParents / std::size(kWorks)) parents.push_back(found);
        }
    }
    for (const Found& found : pool) {
        if (parents.size() >= kParents) break;
        if (std::ranges::find(parents, found.expression, &Found::expression) == parents.end()) parents.push_back(found);
    }
    return parents;
}

void print(const char* prefix, const Found& found) {
    std::printf("%s%.3f %llu found %s %s\n", prefix, found.nanoseconds_per_step,
                static_cast<unsigned long long>(found.steps_per_property), shown(found.expression).c_str(),
                shown_value(found.value).c_str());
}

}  // namespace

int main() {
    Random random(kSeed);
    const auto started = Clock::now();
    std::vector<Found> pool;
    int tried = 0;
    for (int written_count = 0; written_count < kWritten; ++written_count) {
        std::vector<std::vector<Node>> tree;
        const int alternatives = std::uniform_int_distribution<int>(1, 2)(random);
        for (int alternative = 0; alternative < alternatives; ++alternative) tree.push_back(sequence(random, 0));
        if (chance(random, kReferredShare)) {
            std::vector<Node*> nodes;
            int groups = 0;
            collect(tree, nodes, groups);
            refer_after_a_group(tree, random);
        }
        if (auto found = try_expression(std::move(tree), random)) keep(pool, std::move(*found)), ++tried;
    }
    for (int generation = 0; generation < kGenerations; ++generation) {
        for (const Found& parent : parents_of(pool)) {
            for (int child = 0; child < kChildren; ++child) {
                if (auto found = try_expression(changed(parent.tree, random), random)) {
                    keep(pool, std::move(*found)), ++tried;
                }
            }
        }
    }
    // The first of the pool, timed again at length, and the reference beside them.
    // Rounds of about 40 ms each, by what the search saw.
    const auto timed = [](const std::string& expression, const std::string& value, double nanoseconds_per_step) {
        const auto steps = static_cast<uint64_t>(std::clamp(40e6 / nanoseconds_per_step, 10'000.0, 3'000'000.0));
        return best_of(5, expression, value, steps, std::chrono::milliseconds(20));
    };
    std::vector<Found> costliest(pool.begin(), pool.begin() + std::min(pool.size(), 3 * kShown));
    for (const Found::Work work : kWorks) {  // and the first of each kind of work
        std::size_t taken = 0;
        for (const Found& found : pool) {
            if (found.work() != work || taken >= kShownOfEachWork) continue;
            ++taken;
            if (std::ranges::find(costliest, found.expression, &Found::expression) == costliest.end()) {
                costliest.push_back(found);
            }
        }
    }
    for (Found& found : costliest) {
        const Timing timing = timed(found.expression, found.value, found.nanoseconds_per_step);
        found.nanoseconds_per_step = timing.nanoseconds_per_step;
        found.steps_per_property = timing.steps_per_property;
    }
    std::ranges::sort(costliest,
                      [](const Found& a, const Found& b) { return a.nanoseconds_per_step > b.nanoseconds_per_step; });
    const Timing reference = timed("(a?){19}a{19}", std::string(19, 'a'), 1);  // whole matches
    std::printf("%.3f %llu reference (a?){19}a{19} \"%s\"\n", reference.nanoseconds_per_step,
                static_cast<unsigned long long>(reference.steps_per_property), std::string(19, 'a').c_str());
    for (std::size_t at = 0; at < std::min(costliest.size(), kShown); ++at) print("", costliest[at]);
    constexpr const char* kWorkNames[] = {"the compile", "the match, with back-references",
                                          "the match, without back-references"};
    for (const Found::Work work : kWorks) {
        std::printf("# the costliest where most of the charge is %s:\n", kWorkNames[static_cast<int>(work)]);
        std::size_t shown_of_work = 0;
        for (const Found& found : costliest) {
            if (found.work() == work && shown_of_work++ < kShownOfEachWork) print("# ", found);
        }
    }
    std::printf("# %d expressions timed in %.0f s\n", tried,
                std::chrono::duration<double>(Clock::now() - started).count());
}
