#include "gui/runtime/host.h"

#include <ctime>

#include "common/win32.h"

namespace host {

std::chrono::nanoseconds awake_time() {
    ULONGLONG intervals = 0;
    QueryUnbiasedInterruptTime(&intervals);
    return std::chrono::nanoseconds(intervals * 100);
}

std::optional<int64_t> utc_offset_at(int64_t seconds_since_1970) {
    // The C runtime treats a time outside its range as an invalid parameter, which ends the process.
    constexpr int64_t kYear3000 = 32'503'680'000;
    if (seconds_since_1970 < 0 || seconds_since_1970 >= kYear3000) return std::nullopt;

    std::tm local{};
    if (_localtime64_s(&local, &seconds_since_1970) != 0) return std::nullopt;
    local.tm_isdst = 0;
    const int64_t as_utc = _mkgmtime64(&local);
    if (as_utc < 0) return std::nullopt;
    return as_utc - seconds_since_1970;
}

void alert_debugger(const std::string& line) {
    OutputDebugStringA(line.c_str());
    if (IsDebuggerPresent()) DebugBreak();
}

void show_message_box(const std::wstring& title, const std::wstring& text) {
    MessageBoxW(nullptr, text.c_str(), title.c_str(), MB_ICONERROR);
}

void exit_process(int code) {
    ExitProcess(code);
}

}  // namespace host
