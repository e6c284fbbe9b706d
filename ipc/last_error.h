// Carries a failed call's error code past the clean-up that follows it.
#pragma once

#include "common/win32.h"

namespace ipc {

// Declare it before the owners whose release might change the code, and return through keep().
class LastError {
public:
    LastError() = default;
    LastError(const LastError&) = delete;
    LastError& operator=(const LastError&) = delete;
    ~LastError() { SetLastError(code_); }

    template <typename Result>
    Result keep(Result result) {
        code_ = GetLastError();
        return result;
    }

private:
    DWORD code_ = ERROR_SUCCESS;
};

}  // namespace ipc
