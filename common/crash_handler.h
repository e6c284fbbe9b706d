// Makes every abnormal end of the process leave one minidump, written from outside by faultsnap.
#pragma once

#include <string_view>

// All its state is static, so that the crash path needs neither the heap nor a lock.
class CCrashHandler {
public:
    // Once, at the very start of the program.
    static void install_crash_handlers();

    // First thing in every thread that the program starts.
    static void install_thread_crash_handlers();

    // Refuses, and keeps the previous path, when the path has more than 259 characters.
    static bool set_dump_path(std::wstring_view path);

    // For a program that has no place for a dump: a crash only ends it.
    static void omit_dumps();
};
