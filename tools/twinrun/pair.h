// The life of the pair: starting both children in order, watching them, and stopping them together.
#pragma once

#include "tools/twinrun/child.h"

namespace twinrun {

class Pair {
public:
    explicit Pair(Options options);

    // Returns twinrun's exit code.
    DWORD run();

private:
    bool create_job();
    bool wait_for_endpoint(const Endpoint& endpoint);
    DWORD watch_children();
    void stop_children();

    Options options_;
    common::Handle job_;
    Child first_{1};
    Child second_{2};
    common::StopWindow window_;
};

}  // namespace twinrun
