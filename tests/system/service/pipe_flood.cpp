// A local program that opens the helper pipe as fast as it can, as one that means to keep the service's own clients
// out, or to wear the service down, would. It holds its last 64 connections, and on each it writes, by its mode:
//     quiet      nothing
//     asking     one VERSION request
//     burst      40 VERSION requests, and never reads the answers
//     partial    the first 19 bytes of a request
//     legacy     a whole message of the first protocol version, and never reads the answer
//     commands   a request of every command code, each without a payload, and never reads the answers
// or it holds nothing, and on each connection asks VERSION, reads the answer and closes: in the mode "once" itself,
// in the mode "processes" from a new process of its own each time, a few at once, and in the mode "spawn" likewise,
// 64 at once. In the mode "storm" 128 threads each open the pipe, ask once and close, over and over. It stops by itself
// after a number of connections or seconds, whichever comes first, and prints how many connections it made. In the mode
// "hoard" it makes one connection, sends more requests than the service keeps answers for, never reads, and tells
// whether the service closed the connection before the seconds were up.
//     pipe_flood.exe MODE CONNECTIONS SECONDS
#include <array>
#include <atomic>
#include <chrono>
#include <deque>
#include <string>
#include <thread>
#include <vector>

#include "common/file.h"
#include "common/handle.h"

namespace {

constexpr DWORD kOrdinaryUsersAccess = 0x100183;
constexpr size_t kConnectionsHeld = 64;
constexpr DWORD kBusyWaitMs = 50;
constexpr wchar_t kPipeName[] = L"\\\\.\\pipe\\lumrelhelper";
constexpr size_t kBurst = 40;
constexpr size_t kPartialBytes = 19;
constexpr size_t kLegacyMessageSize = 255;
constexpr size_t kVersionReplySize = 20 + 8;
// Processes start slowly, so that one at a time would hardly flood a loaded machine.
constexpr size_t kProcessesAtOnce = 8;
constexpr size_t kSpawnsAtOnce = kConnectionsHeld;
constexpr size_t kStormThreads = 128;

using Frame = std::array<char, 20>;

constexpr uint8_t kVersion = 1;
constexpr size_t kCommandCodes = 64;
// Their answers are more than the service queues for a client.
constexpr size_t kHoardRequests = 200'000;

// A request frame without a payload, made byte by byte.
Frame request(uint8_t command, uint8_t id) {
    return {'I', 'P', 'C', '2', 2, 1, static_cast<char>(command), 0, static_cast<char>(id)};
}

Frame version_request(uint8_t id) {
    return request(kVersion, id);
}

void append(std::string& to, const Frame& frame) {
    to.append(frame.data(), frame.size());
}

void say(const std::string& text) {
    common::write_all(GetStdHandle(STD_OUTPUT_HANDLE), text + "\n");
}

common::Handle connect(DWORD flags = 0) {
    for (;;) {
        common::Handle pipe(CreateFileW(kPipeName, kOrdinaryUsersAccess, 0, nullptr, OPEN_EXISTING, flags, nullptr));
        if (pipe || GetLastError() != ERROR_PIPE_BUSY) return pipe;
        WaitNamedPipeW(kPipeName, kBusyWaitMs);
    }
}

void write(HANDLE pipe, std::string_view bytes) {
    DWORD written = 0;
    WriteFile(pipe, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

// What a held connection is sent.
std::string message_of(std::wstring_view mode) {
    const Frame version = version_request(7);
    if (mode == L"asking") return {version.begin(), version.end()};
    if (mode == L"partial") return {version.begin(), version.begin() + kPartialBytes};
    if (mode == L"legacy") return std::string("\x01\x01", 2) + std::string(kLegacyMessageSize - 2, '\0');
    std::string burst;
    for (size_t id = 1; mode == L"burst" && id <= kBurst; ++id) {
        append(burst, version_request(static_cast<uint8_t>(id)));
    }
    for (size_t code = 0; mode == L"commands" && code < kCommandCodes; ++code) {
        append(burst, request(static_cast<uint8_t>(code), static_cast<uint8_t>(code + 1)));
    }
    return burst;
}

bool ask_once(HANDLE pipe) {
    write(pipe, message_of(L"asking"));
    char reply[kVersionReplySize];
    DWORD count = 0;
    return ReadFile(pipe, reply, sizeof reply, &count, nullptr);
}

// A process of its own that asks once; empty when none could be started.
common::Handle ask_from_a_new_process() {
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring command = L"\"" + std::wstring(self) + L"\" child";
    STARTUPINFOW startup{.cb = sizeof startup};
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(self, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started))
        return {};
    CloseHandle(started.hThread);
    return common::Handle(started.hProcess);
}

// One connection that sends more requests than the service keeps answers for and never reads; it tells whether the
// service closed the connection, and after how long, or whether it held it to the end.
void hoard(std::chrono::steady_clock::time_point end) {
    const common::Handle pipe = connect(FILE_FLAG_OVERLAPPED);
    if (!pipe) return say("cannot connect");
    std::string requests;
    for (size_t count = 0; count < kHoardRequests; ++count) append(requests, version_request(7));
    OVERLAPPED operation{};
    WriteFile(pipe.get(), requests.data(), static_cast<DWORD>(requests.size()), nullptr, &operation);
    const auto sent = std::chrono::steady_clock::now();
    DWORD available = 0;
    bool closed = false;
    while (!closed && std::chrono::steady_clock::now() < end) {
        // Answers already sent stay readable after the service has closed, but what is left to write fails.
        const bool failed =
            HasOverlappedIoCompleted(&operation) && !GetOverlappedResult(pipe.get(), &operation, &available, FALSE);
        closed = failed || !PeekNamedPipe(pipe.get(), nullptr, 0, nullptr, &available, nullptr);
        if (!closed) Sleep(kBusyWaitMs);
    }
    const auto held = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - sent);
    CancelIoEx(pipe.get(), &operation);
    GetOverlappedResult(pipe.get(), &operation, &available, TRUE);
    say(closed ? "closed by the service after " + std::to_string(held.count()) + " s" : "held to the end");
}

// Connections from many threads at once; how many were made.
unsigned long storm(unsigned long wanted, std::chrono::steady_clock::time_point end) {
    std::atomic<unsigned long> made = 0;
    std::vector<std::thread> threads;
    for (size_t count = 0; count < kStormThreads; ++count) {
        threads.emplace_back([&] {
            while (made < wanted && std::chrono::steady_clock::now() < end) {
                const common::Handle pipe = connect();
                if (pipe && ask_once(pipe.get()) && ++made == kConnectionsHeld) say("flooding");
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    return made;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc == 2 && argv[1] == std::wstring_view(L"child")) {
        const common::Handle pipe = connect();
        return pipe && ask_once(pipe.get()) ? 0 : 1;
    }
    if (argc != 4) return 2;
    const std::wstring_view mode = argv[1];
    const unsigned long wanted = std::stoul(argv[2]);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(std::stoul(argv[3]));
    const std::string message = message_of(mode);

    if (mode == L"hoard") {
        hoard(end);
        return 0;
    }
    if (mode == L"storm") {
        say("made " + std::to_string(storm(wanted, end)) + " connections");
        return 0;
    }
    std::deque<common::Handle> held;
    unsigned long made = 0;
    while (made < wanted && std::chrono::steady_clock::now() < end) {
        if (mode == L"processes" || mode == L"spawn") {
            if (held.size() == (mode == L"spawn" ? kSpawnsAtOnce : kProcessesAtOnce)) {
                WaitForSingleObject(held.front().get(), INFINITE);
                held.pop_front();
            }
            common::Handle child = ask_from_a_new_process();
            if (!child) continue;
            held.push_back(std::move(child));
        } else {
            common::Handle pipe = connect();
            if (!pipe) continue;
            if (mode == L"once") {
                ask_once(pipe.get());
            } else {
                if (!message.empty()) write(pipe.get(), message);
                held.push_back(std::move(pipe));
                if (held.size() > kConnectionsHeld) held.pop_front();
            }
        }
        if (++made == kConnectionsHeld) say("flooding");
    }
    if (mode == L"processes" || mode == L"spawn") {
        for (const common::Handle& child : held) WaitForSingleObject(child.get(), INFINITE);  // their lines come first
    }
    say("made " + std::to_string(made) + " connections");
    return 0;
}
