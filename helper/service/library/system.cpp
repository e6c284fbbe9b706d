#include "helper/service/library/system.h"

#include <ntsecapi.h>
#include <process.h>

#include <memory>

#include "common/crash_handler.h"
#include "helper/service/library/log.h"

namespace lumrel {
namespace {

using thread_body = std::function<void()>;

unsigned WINAPI run_thread(void* argument) noexcept {
    CCrashHandler::install_thread_crash_handlers();
    const std::unique_ptr<thread_body> body(static_cast<thread_body*>(argument));
    (*body)();
    return 0;
}

}  // namespace

void lumrel_msleep(std::chrono::milliseconds duration) {
    Sleep(static_cast<DWORD>(duration.count()));
}

bool random_bytes(std::span<uint8_t> buffer) {
    if (buffer.size() > ULONG_MAX) return false;
    if (RtlGenRandom(buffer.data(), static_cast<ULONG>(buffer.size()))) return true;
    lumrel_log(kOrdinary, "RtlGenRandom failed: %lu", GetLastError());
    return false;
}

void wipe(std::string& secret) {
    SecureZeroMemory(secret.data(), secret.size());
    secret.clear();
}

bool process_is_elevated() {
    common::Handle token;
    TOKEN_ELEVATION elevation{};
    DWORD size = 0;
    return OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.put()) &&
           GetTokenInformation(token.get(), TokenElevation, &elevation, sizeof elevation, &size) &&
           elevation.TokenIsElevated;
}

common::Handle start_thread(std::function<void()> body) {
    auto owned = std::make_unique<thread_body>(std::move(body));
    common::Handle thread(reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, run_thread, owned.get(), 0, nullptr)));
    if (thread) static_cast<void>(owned.release());  // the thread's from now on
    return thread;
}

DWORD stopwatch::remaining(std::chrono::milliseconds limit) const {
    const int64_t left = limit.count() - static_cast<int64_t>(elapsed_ms());
    return left > 0 ? static_cast<DWORD>(left) : 0;
}

}  // namespace lumrel
