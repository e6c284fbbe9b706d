// Linux system calls from a Windows program, which works because Wine runs it as an ordinary Linux process.
#pragma once

#include <cstdint>

namespace standin {

enum class LinuxCall : int64_t { read = 0, write = 1, close = 3, poll = 7, socket = 41, bind = 49, eventfd = 284 };

// A failure comes back as the negated errno.
template <typename First, typename Second = int64_t, typename Third = int64_t>
int64_t call_linux(LinuxCall number, First first, Second second = {}, Third third = {}) {
    int64_t result;
    asm volatile("syscall"
                 : "=a"(result)
                 : "a"(number), "D"((int64_t)first), "S"((int64_t)second), "d"((int64_t)third)
                 : "rcx", "r11", "memory");
    return result;
}

}  // namespace standin
