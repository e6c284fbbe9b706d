#include "helper/service/pipe/pipe_session.h"

#include <bit>

namespace helper {
namespace {

// Windows may use the buffer and the OVERLAPPED until the cancelled operation has completed.
void abandon(HANDLE pipe, OVERLAPPED& operation) {
    DWORD ignored = 0;
    CancelIoEx(pipe, &operation);
    GetOverlappedResult(pipe, &operation, &ignored, TRUE);
}

}  // namespace

ClientIdentity identify_client(HANDLE pipe) {
    FILETIME now;
    GetSystemTimePreciseAsFileTime(&now);
    ULONG logon_session = 0;
    ULONG pid = 0;
    if (!GetNamedPipeClientSessionId(pipe, &logon_session) || !GetNamedPipeClientProcessId(pipe, &pid)) return {};
    return {true, logon_session, pid, std::bit_cast<uint64_t>(now)};
}

bool PipeSession::send_reply_frame(const ipc::FrameHeader& request, ipc::HelperStatus status, ipc::ByteView payload) {
    constexpr auto kind = ipc::FrameKind::reply;
    return queue_frame(kind, ipc::encode_frame(kind, request.type, status, request.request_id, payload));
}

bool PipeSession::send_event_frame(ipc::HelperEvent event, ipc::ByteView payload) {
    constexpr auto kind = ipc::FrameKind::event;
    return events_enabled_ &&
           queue_frame(kind, ipc::encode_frame(kind, static_cast<uint8_t>(event), ipc::HelperStatus::ok, 0, payload));
}

bool PipeSession::queue_frame(ipc::FrameKind kind, std::optional<ipc::Bytes> frame) {
    if (!frame) return false;
    const OutputQueue::Outcome outcome = output_.push(kind, std::move(*frame));
    if (outcome == OutputQueue::Outcome::first_drop) {
        log_for(client_kind(), "session %u (pid %u) is not reading; dropping events", number_, client_.pid);
    }
    return outcome == OutputQueue::Outcome::queued;
}

void PipeSession::close() {
    closing_ = true;
    closing_event_.set();
    output_.close();
    CancelIoEx(pipe_.get(), nullptr);
}

PipeSession::ReadResult PipeSession::read(std::span<uint8_t> buffer, DWORD timeout_ms) {
    if (closing_) return {ReadOutcome::closed_by_service};
    const auto failure = [this]() -> ReadResult {
        if (GetLastError() == ERROR_BROKEN_PIPE) return {ReadOutcome::pipe_closed};
        return {closing_ ? ReadOutcome::closed_by_service : ReadOutcome::read_failed};
    };

    OVERLAPPED operation{.hEvent = read_done_.get()};
    if (!ReadFile(pipe_.get(), buffer.data(), static_cast<DWORD>(buffer.size()), nullptr, &operation)) {
        if (GetLastError() != ERROR_IO_PENDING) return failure();
        const DWORD woken = wait_for_any({read_done_.get(), closing_event_.get()}, timeout_ms);
        if (woken == WAIT_FAILED) {
            log_for(client_kind(), "session %u (pid %u): wait for the read failed (%lu)", number_, client_.pid,
                    GetLastError());
        }
        if (woken != WAIT_OBJECT_0) {
            abandon(pipe_.get(), operation);
            if (woken == WAIT_TIMEOUT) return {ReadOutcome::timeout};
            return {woken == WAIT_FAILED ? ReadOutcome::wait_failed : ReadOutcome::closed_by_service};
        }
    }
    DWORD count = 0;
    return GetOverlappedResult(pipe_.get(), &operation, &count, TRUE) ? ReadResult{ReadOutcome::data, count}
                                                                      : failure();
}

bool PipeSession::write(ipc::ByteView bytes) {
    OVERLAPPED operation{.hEvent = write_done_.get()};
    if (!WriteFile(pipe_.get(), bytes.data(), static_cast<DWORD>(bytes.size()), nullptr, &operation)) {
        if (GetLastError() != ERROR_IO_PENDING) return false;
        if (wait_for_any({write_done_.get(), closing_event_.get()}) != WAIT_OBJECT_0)
            CancelIoEx(pipe_.get(), &operation);
    }
    DWORD written = 0;
    return GetOverlappedResult(pipe_.get(), &operation, &written, TRUE) && written == bytes.size();
}

// A flush cannot be overlapped, so it gets a thread, which the disconnect releases.
void PipeSession::flush(DWORD timeout_ms) {
    const common::Handle flusher = lumrel::start_thread([this] { FlushFileBuffers(pipe_.get()); });
    if (!flusher || wait_for_any({flusher.get(), closing_event_.get()}, timeout_ms) == WAIT_OBJECT_0) return;
    DisconnectNamedPipe(pipe_.get());
    WaitForSingleObject(flusher.get(), INFINITE);
}

void PipeSession::write_queued_frames() {
    while (const std::optional<ipc::Bytes> frame = output_.take()) {
        if (write(*frame)) continue;
        if (!closing_) {
            log_for(client_kind(), "session %u (pid %u): write failed (%lu); closing", number_, client_.pid,
                    GetLastError());
        }
        close();
        return;
    }
}

}  // namespace helper
