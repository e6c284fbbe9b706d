// Every code that a message can end with, and what it means. All texts are UTF-8.
#pragma once

#include <span>

// The product's build for another operating system draws its codes from the same series.
enum class MessagePlatforms { kWindows = 1, kOtherSystem = 2, kBoth = 3 };

struct CatalogEntry {
    const char* code;
    MessagePlatforms platforms;
    const char* message;
    const char* explanation;
    const char* action;  // null when there is nothing to do

    const char* action_text() const { return action ? action : "No action needed."; }
};

// In the order of the codes.
std::span<const CatalogEntry> message_catalog();
