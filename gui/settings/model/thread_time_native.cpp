#include "gui/settings/model/thread_time.h"

#include <time.h>

std::chrono::nanoseconds thread_processor_time() {
    timespec spent{};
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &spent) != 0) return {};
    return std::chrono::seconds(spent.tv_sec) + std::chrono::nanoseconds(spent.tv_nsec);
}
