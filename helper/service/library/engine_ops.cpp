#include "helper/service/library/engine_ops.h"

namespace lumrel {
namespace {

engine_ops current_ops;

}  // namespace

void lumrel_set_engine_ops(const engine_ops& ops) {
    current_ops = ops;
}

const engine_ops& engines() {
    return current_ops;
}

}  // namespace lumrel
