#include "helper/engines/error.h"

namespace lumrel {

void give_up(const char* pattern, ...) {
    va_list arguments;
    va_start(arguments, pattern);
    const std::string reason = common::vformat(pattern, arguments);
    va_end(arguments);
    throw engine_error(reason);
}

}  // namespace lumrel
