// Takes the place of ShellExecuteExW in this test program, because Wine has no elevation prompt to refuse.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "common/win32.h"

namespace test {

struct ShellStart {
    std::wstring verb;
    std::wstring file;
    std::wstring parameters;
    HWND owner = nullptr;
    bool in_apartment = false;  // the calling thread had a single-threaded COM apartment
};

// Acts while it lives.
struct FakeShell {
    FakeShell();
    ~FakeShell();

    DWORD error = ERROR_SUCCESS;  // of the start; ERROR_CANCELLED is a refused prompt
    DWORD exit_code = 0;          // of the program
    std::function<void()> effect = [] {};
    std::vector<ShellStart> starts;
};

}  // namespace test
