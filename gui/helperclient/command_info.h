// How long each helper command may take, and how it meets silence and a reset of the helper's library.
#pragma once

#include <chrono>

#include "ipc/commands.h"

struct HelperCommandInfo {
    const char* name;                   // for the log
    std::chrono::milliseconds timeout;  // the whole budget of one request
    bool cancel_on_timeout;             // tell the helper to give up when no reply came in time
    bool wait_through_reset;            // after a RESETTING reply, wait for the reset's end and send again
    bool holds_library;                 // the helper runs it under its library lock, which its other commands wait for

    unsigned timeout_seconds() const { return timeout / std::chrono::seconds(1); }
};

// An unknown command gets a default called "COMMAND".
HelperCommandInfo command_info(ipc::HelperCommand command);
