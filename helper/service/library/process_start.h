// How a child is started, as records that say on which desktop, with which environment and whether with its output,
// and the order in which the attempts are made.
#pragma once

#include "common/win32.h"

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace lumrel {

// The interactive desktop of the signed-in user. Without it a child of the service runs on one that nobody sees,
// where a program that loads user32 may not start at all.
inline constexpr const wchar_t* kUserDesktop = L"winsta0\\default";

struct start_record {
    std::wstring desktop;           // empty: the service's own
    bool user_environment = false;  // the user's own variables and folders, not those of the service
    bool output = false;            // standard output and standard error on a pipe to the service
    DWORD flags = 0;

    bool operator==(const start_record&) const = default;
};

// A child that runs as the session user lives in another session, which Windows may refuse to hand a handle to:
// then it is started again without its output, and its exit code alone tells how it went.
std::vector<start_record> start_attempts(bool want_output, bool as_user, bool show_window);

// Starts the child as the record says, giving NO_ERROR or the reason for a refusal.
using start_step = std::function<DWORD(const start_record&)>;

// Makes the attempts in order until one starts, and logs a start without the output that was wanted. The record that
// started, or nothing with the last refusal in `error`.
std::optional<start_record> start_first_that_works(std::span<const start_record> attempts, const start_step& start,
                                                   const std::wstring& program, DWORD& error);

}  // namespace lumrel
