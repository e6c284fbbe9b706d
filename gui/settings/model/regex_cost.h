// What matching and compiling an expression cost, counted in the matcher's steps: a function of the expression and
// the value alone, so that a verdict is the same on every machine, however busy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// The unit is one step of the matcher: one item of the expression tried at one place, about 35 ns. Scanning a
// character within a step takes about a nanosecond.
inline constexpr uint64_t kCharactersPerStep = 32;

// Compiling costs a step for each character of the expression and for every 8 bytes of what it compiles to (a
// repeated group is written out as often as it repeats). A caseless class adds the other case of each character it
// covers, looking at each one: about 6 ns a character, so a class of all characters takes 5 ms. A step for every 4
// leaves room for a slower processor.
inline constexpr uint64_t kCompiledBytesPerStep = 8;
inline constexpr uint64_t kCaselessCharactersPerStep = 4;

// The characters covered by the classes of an expression that may match without regard to case; 0 when no part of
// it does. A range whose ends cannot be read is counted as covering every character.
uint64_t caseless_class_characters(std::string_view expression);

// What compiling the expression to `compiled_size` bytes costs.
uint64_t compile_cost(std::string_view expression, std::size_t compiled_size);

// The characters that the item of an expression may scan and then fail at, leaving the place of the match where it
// was, with `remaining` characters of the value left: the least count of a repeat (fewer are all that a failing
// repeat can have read), or all that remain for a back-reference. What it reads and keeps is seen in the place.
uint64_t scan_before_failing(std::string_view item, std::size_t remaining);
