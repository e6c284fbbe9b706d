// A failure as it travels to delegates and completions: a code and a text.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "gui/runtime/suspension.h"

struct Error {
    Error(int error_code, std::string error_text) : code(error_code), text(std::move(error_text)) {}

    int code;  // libcurl's result for a failed transfer; for the API's codes see protocol/error_codes.h
    std::string text;
    uint32_t retry_after_seconds = 0;
    SuspensionReason suspension_reason = SuspensionReason::none;
};

// Null means success.
using ErrorPtr = std::shared_ptr<Error>;

inline ErrorPtr make_error(int code, std::string text) {
    return std::make_shared<Error>(code, std::move(text));
}
