#include "tools/tunshim/output_forwarder.h"

#include "common/file.h"

namespace tunshim {
namespace {

constexpr DWORD kBlockSize = 4096;
constexpr DWORD kJoinLimitMs = 2000;

// Keeps reading when the output is gone, or the child would block on its full pipe.
DWORD WINAPI pipe_forward_thread(void* pipe) {
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    char block[kBlockSize];
    DWORD count = 0;
    while (ReadFile(pipe, block, kBlockSize, &count, nullptr) && count > 0) {
        if (common::write_all(output, {block, count})) FlushFileBuffers(output);
    }
    return 0;
}

}  // namespace

OutputForwarder::OutputForwarder(HANDLE pipe)
    : thread_(CreateThread(nullptr, 0, pipe_forward_thread, pipe, 0, nullptr)) {}

OutputForwarder::~OutputForwarder() {
    if (!thread_ || WaitForSingleObject(thread_.get(), kJoinLimitMs) != WAIT_TIMEOUT) return;
    CancelSynchronousIo(thread_.get());
    WaitForSingleObject(thread_.get(), kJoinLimitMs);
}

}  // namespace tunshim
