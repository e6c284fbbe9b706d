// What matching and compiling an expression cost, counted in the matcher's steps: a function of the expression and
// the value alone, so that a verdict is the same on every machine, however busy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// The unit is one step of the matcher: one item of the expression tried at one place, about 35 ns. Reading a
// character within an item takes about a nanosecond, where the item is a character, a class of characters below 256
// (which PCRE2 looks up in a bitmap) or a back-reference within one turn (each turn costs more, below).
inline constexpr uint64_t kCharactersPerStep = 32;

// Before a match PCRE2 checks that the whole value is UTF-8, a byte at a time, and the charge counts its changes of
// width: some 2.8 ns a byte natively together, so a value read once, as by "." on 60 KB, costs two characters a byte.
inline constexpr uint64_t kCharactersPerCheckedByte = 2;

// A repeat of one character of more than a byte compares each of the value's characters with it at about twice the
// cost of a byte's.
inline constexpr uint32_t kWideCharacterReadingCost = 2;

// Where the width of the value's characters changes, from one byte to two, three or four or back, PCRE2's check of
// the value as UTF-8 and its reading within items each take about 4 ns more, a branch that the processor guessed
// wrong: a change costs `kCharactersPerWidthChange` characters where the check reads it, and as many where an item
// does. Text of characters of one width has none.
inline constexpr uint64_t kCharactersPerWidthChange = 8;

// The changes of width between the characters of valid UTF-8, counted without a branch a byte: a lead byte of a
// character of k bytes follows one of the same width exactly when the byte k places before it leads k bytes too.
uint64_t width_changes(std::string_view text);

// A class that holds characters from 256 up is read member by member for each character of the value that is not
// below 256: about a nanosecond a single character and two a range (with "\D", "\S" and "\W", which take in all of
// them) for each byte of such a character, charged in characters of a plain item. A class of only characters below
// 256 is a bitmap, and costs a plain item's character.
uint32_t class_reading_cost(std::size_t listed_characters, std::size_t listed_ranges);

// PCRE2 writes a group repeated from m to n times out as copies, each one past the m-th optional and nested in the one
// before. Leaving them, the matcher passes the end of each copy that it is in, about a tenth of a step each, with no
// callout between, and comes out at the item after the group: that step costs a step more for every
// `kNestedCopiesPerStep` copies, as if the matcher had left the innermost.
inline constexpr uint64_t kNestedCopiesPerStep = 8;
uint32_t step_cost_after_copies(uint64_t nested_copies);

// Memory that the matcher takes for its frames as it goes deeper than it went before in the matches of a budget:
// fresh memory costs the system a page fault every 4 KiB, a few microseconds under a hypervisor.
inline constexpr uint64_t kFreshBytesPerStep = 16;

// Compiling costs a step for each character of the expression and for every 8 bytes of what it compiles to (a
// repeated group is written out as often as it repeats).
inline constexpr uint64_t kCompiledBytesPerStep = 8;

// Beside that, each property pays for its compile and match whatever the rule, in PCRE2's memory, context and first
// checks: under Wine about 1.5 us for "" on "", and up to 3.4 us for rules of a few dozen steps ("(?:)*\w+\u4e01{1,}|"
// on ""), which took up to twice the reference a charged step when this was 16 and the machine was busy. A provider's
// reply of checked options stays under a tenth of the budget.
inline constexpr uint64_t kStepsPerCompile = 40;

// A compile that PCRE2 gives up as too large took up to 7 us under Wine for an expression of 57 bytes, whatever it
// wrote: it is charged as much more. No rule that a reply can use fails so.
inline constexpr uint64_t kStepsPerFailedCompile = 256;

// What compiling the expression to `compiled_size` bytes costs.
uint64_t compile_cost(std::string_view expression, std::size_t compiled_size);

// A back-reference repeated, as "\1{n}", "\1*" or "\1{n,}", compares the group's text with the value once a turn,
// and its turns have no callout between them: for a group of one byte about 7.5 ns a turn natively and up to 17 ns
// under Wine, some half a step, beside the bytes that it reads. Charged in characters of a plain item.
inline constexpr uint64_t kCharactersPerReferenceTurn = 16;

// The number of the group that a back-reference item refers to (as PCRE2 is given it, "\g{N}" and its repeat), or 0
// where the item is not one.
uint32_t referenced_group(std::string_view item);

// The turns that a back-reference item may take, with the group's text `group_length` bytes long (0 where it is unset,
// which matches nothing) and `remaining` bytes of the value left: one for a reference alone; for a repeated one its
// greatest count, or as many as the rest of the value holds copies of the group and the one that fails, whichever is
// fewer. A group that matched nothing takes one turn, since PCRE2 does not repeat a reference of nothing.
uint64_t reference_turns(std::string_view item, std::size_t group_length, std::size_t remaining);

// The characters that the item of an expression may scan and then fail at, leaving the place of the match where it
// was, with `remaining` characters of the value left: the least count of a repeat (fewer are all that a failing
// repeat can have read, in bytes where the repeated item is a character of more than a byte), or all that remain for a
// back-reference. What it reads and keeps is seen in the place.
uint64_t scan_before_failing(std::string_view item, std::size_t remaining);
