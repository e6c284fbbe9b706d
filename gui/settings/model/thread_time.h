// The processor time that the calling thread has spent, so that work can be bounded by what it took of the processor
// whatever else the machine runs.
#pragma once

#include <chrono>

// User and kernel time of the calling thread since it began. Windows counts it in ticks of the scheduler's clock
// (about 15.6 ms); under Wine reading it takes some 25 us.
std::chrono::nanoseconds thread_processor_time();
