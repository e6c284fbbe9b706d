// A local program that opens the helper pipe as fast as it can, as one that means to keep the service's own clients
// out would: it holds its last 64 connections and, in the mode "asking", writes a VERSION request on each. It stops by
// itself after a number of connections or seconds, whichever comes first, and prints how many connections it made.
// Other shapes of flood: "reading" reads the answer to its VERSION and closes, holding nothing; "old" writes a whole
// message of the first protocol and never reads; "spawning" makes each connection, as "reading" does, in a new
// process of its own, a few at a time.
//     pipe_flood.exe quiet|asking|reading|old|spawning CONNECTIONS SECONDS
#include <chrono>
#include <deque>
#include <string>

#include "common/file.h"
#include "common/handle.h"

namespace {

constexpr DWORD kOrdinaryUsersAccess = 0x100183;
constexpr size_t kConnectionsHeld = 64;
constexpr DWORD kBusyWaitMs = 50;
constexpr wchar_t kPipeName[] = L"\\\\.\\pipe\\lumrelhelper";

// A request frame for VERSION, made byte by byte.
constexpr char kVersionRequest[20] = {'I', 'P', 'C', '2', 2, 1, 1, 0, 7};

constexpr DWORD kVersionReplySize = 20 + 8;

// A VERSION request of the first protocol: fixed messages of 255 bytes.
constexpr char kOldVersionRequest[255] = {1, 1};

constexpr size_t kProcessesAtOnce = 8;

void say(const std::string& text) {
    common::write_all(GetStdHandle(STD_OUTPUT_HANDLE), text + "\n");
}

common::Handle connect() {
    for (;;) {
        common::Handle pipe(CreateFileW(kPipeName, kOrdinaryUsersAccess, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        if (pipe || GetLastError() != ERROR_PIPE_BUSY) return pipe;
        WaitNamedPipeW(kPipeName, kBusyWaitMs);
    }
}

template <size_t size>
void write(HANDLE pipe, const char (&bytes)[size]) {
    DWORD written = 0;
    WriteFile(pipe, bytes, size, &written, nullptr);
}

// The whole reply, or what comes before the service closes the pipe.
void read_reply(HANDLE pipe) {
    char reply[64];
    DWORD count = 0;
    for (DWORD total = 0; total < kVersionReplySize && ReadFile(pipe, reply, sizeof reply, &count, nullptr);
         total += count) {
    }
}

// A child that makes one connection, as "reading" does; empty when none could be started.
common::Handle spawn_reader() {
    std::wstring command = L"pipe_flood.exe reading 1 60";
    wchar_t program[MAX_PATH];
    GetModuleFileNameW(nullptr, program, MAX_PATH);
    STARTUPINFOW startup{.cb = sizeof(STARTUPINFOW)};
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(program, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started)) {
        return {};
    }
    CloseHandle(started.hThread);
    return common::Handle(started.hProcess);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 4) return 2;
    const std::wstring_view mode = argv[1];
    const unsigned long wanted = std::stoul(argv[2]);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(std::stoul(argv[3]));

    std::deque<common::Handle> held;
    unsigned long made = 0;
    while (made < wanted && std::chrono::steady_clock::now() < end) {
        if (mode == L"spawning") {
            if (held.size() == kProcessesAtOnce) {
                WaitForSingleObject(held.front().get(), INFINITE);
                held.pop_front();
            }
            if (common::Handle child = spawn_reader()) {
                ++made;
                held.push_back(std::move(child));
            }
            continue;
        }
        common::Handle pipe = connect();
        if (!pipe) continue;
        ++made;
        if (mode == L"old") write(pipe.get(), kOldVersionRequest);
        if (mode == L"asking" || mode == L"reading") write(pipe.get(), kVersionRequest);
        if (mode == L"reading") {
            read_reply(pipe.get());
            continue;
        }
        held.push_back(std::move(pipe));
        if (held.size() > kConnectionsHeld) held.pop_front();
        if (made == kConnectionsHeld) say("flooding");
    }
    if (mode == L"spawning") {
        for (const common::Handle& child : held) WaitForSingleObject(child.get(), INFINITE);  // their lines come first
    }
    say("made " + std::to_string(made) + " connections");
    return 0;
}
