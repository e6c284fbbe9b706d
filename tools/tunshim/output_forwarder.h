// Copies a child's output pipe to this program's standard output, on a thread of its own.
#pragma once

#include "common/handle.h"

namespace tunshim {

class OutputForwarder {
public:
    // The pipe must outlive the forwarder.
    explicit OutputForwarder(HANDLE pipe);

    // Gives the rest of the output a moment to arrive; a grandchild may hold the pipe open for ever.
    ~OutputForwarder();

    explicit operator bool() const { return static_cast<bool>(thread_); }

private:
    common::Handle thread_;
};

}  // namespace tunshim
