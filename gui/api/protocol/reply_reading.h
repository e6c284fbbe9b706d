// What the readers of all replies share. Inside them a fault is thrown as an Error; none leaves them that way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "gui/api/error.h"
#include "gui/api/protocol/request_type.h"

[[noreturn]] inline void reject(int code, std::string text) {
    throw Error(code, std::move(text));
}

// Runs `read` and returns what it rejected, or null.
template <typename Read>
ErrorPtr rejection_of(Read read) {
    try {
        read();
        return nullptr;
    } catch (const Error& error) {
        return std::make_shared<Error>(error);
    }
}

// Runs `read`; the text of a rejection is extended with the place where it happened.
template <typename Read>
auto read_within(const std::string& place, Read read) {
    try {
        return read();
    } catch (Error& error) {
        error.text += place;
        throw;
    }
}

// The body must be one JSON object. `values`, when given, learns how many values it holds. A reading that
// `cancelled` stops fails as a corrupt one does; the caller tells the two apart.
ErrorPtr parse_reply_document(std::string_view body, nlohmann::json& document, std::size_t* values = nullptr,
                              std::function<bool()> cancelled = {});
ErrorPtr corrupt_reply_error(std::string_view body);

// Rejects a reply of another protocol version or to another action.
void check_envelope(const nlohmann::json& reply, LumrelRequestType type);

// A value beyond the signed range gives the largest.
std::optional<int64_t> integer_at(const nlohmann::json& object, std::string_view key);

// What strtoll reads from the start of a text.
struct LeadingNumber {
    int64_t value;
    bool is_whole_text;
};

LeadingNumber leading_number(const std::string& text);

// Cuts the text to `limit` characters, leaving no half of a surrogate pair. False when it was short enough.
bool shorten(std::wstring& text, size_t limit);
