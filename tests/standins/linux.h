// Linux system calls from a Windows program, which works because Wine runs it as an ordinary Linux process.
#pragma once

#include <cstdint>

namespace standin {

enum class LinuxCall : int64_t {
    read = 0,
    write = 1,
    close = 3,
    poll = 7,
    socket = 41,
    sendto = 44,
    bind = 49,
    setsockopt = 54,
    eventfd = 284
};

// For poll, which is asked when the descriptor can be read.
struct PollEntry {
    int descriptor;
    int16_t wanted = 1;
    int16_t ready = 0;
};

// A failure comes back as the negated errno.
template <typename First, typename Second = int64_t, typename Third = int64_t, typename Fourth = int64_t,
          typename Fifth = int64_t>
int64_t call_linux(LinuxCall number, First first, Second second = {}, Third third = {}, Fourth fourth = {},
                   Fifth fifth = {}, int64_t sixth = 0) {
    register int64_t r10 asm("r10") = (int64_t)fourth;
    register int64_t r8 asm("r8") = (int64_t)fifth;
    register int64_t r9 asm("r9") = sixth;
    int64_t result;
    asm volatile("syscall"
                 : "=a"(result)
                 : "a"(number), "D"((int64_t)first), "S"((int64_t)second), "d"((int64_t)third), "r"(r10), "r"(r8),
                   "r"(r9)
                 : "rcx", "r11", "memory");
    return result;
}

}  // namespace standin
