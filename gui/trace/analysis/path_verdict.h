// Finds, from a part's path lines, the hop at which the loss on the way to the server begins.
#pragma once

#include "gui/trace/analysis/trace_part.h"

namespace trace {

struct path_verdict {
    int samples = 0;
    int dst_loss = kUnmeasured;
    int lossy_from = 0;  // the first of the lossy hops up to the last; -1 when the last is not lossy; 0 without loss
    int loss_start = 0;  // the first of those that does not merely limit its answers
};

path_verdict judge_path(const trace_part& part);

}  // namespace trace
