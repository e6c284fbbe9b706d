// Assertions on the texts that the engines' readers and writers produce.
#pragma once

#include <gtest/gtest.h>

#include "common/text.h"
#include "helper/engines/error.h"

namespace lumrel {

// Why `action` gave up; empty when it did not.
template <typename Action>
std::string refusal(Action action) {
    try {
        action();
        return "";
    } catch (const engine_error& error) {
        return error.what();
    }
}

inline testing::AssertionResult holds(std::string_view text, std::string_view part) {
    if (common::contains(text, part)) return testing::AssertionSuccess() << "'" << part << "' is in:\n" << text;
    return testing::AssertionFailure() << "'" << part << "' is not in:\n" << text;
}

}  // namespace lumrel
