// A local program that opens the helper pipe as fast as it can, as one that means to keep the service's own clients
// out would: it holds its last 64 connections and, in the mode "asking", writes a VERSION request on each. It stops by
// itself after a number of connections or seconds, whichever comes first, and prints how many connections it made.
//     pipe_flood.exe quiet|asking CONNECTIONS SECONDS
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

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 4) return 2;
    const bool asking = argv[1] == std::wstring_view(L"asking");
    const unsigned long wanted = std::stoul(argv[2]);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(std::stoul(argv[3]));

    std::deque<common::Handle> held;
    unsigned long made = 0;
    while (made < wanted && std::chrono::steady_clock::now() < end) {
        common::Handle pipe = connect();
        if (!pipe) continue;
        ++made;
        if (asking) {
            DWORD written = 0;
            WriteFile(pipe.get(), kVersionRequest, sizeof kVersionRequest, &written, nullptr);
        }
        held.push_back(std::move(pipe));
        if (held.size() > kConnectionsHeld) held.pop_front();
        if (made == kConnectionsHeld) say("flooding");
    }
    say("made " + std::to_string(made) + " connections");
    return 0;
}
