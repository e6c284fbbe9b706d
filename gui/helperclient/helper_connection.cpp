#include "gui/helperclient/helper_connection.h"

#include "common/scope_exit.h"
#include "gui/helperclient/open_pipe.h"

using ipc::FrameKind;

namespace {

constexpr DWORD kWriteTimeoutMs = 10'000;

common::Handle make_event() {
    return common::Handle(CreateEventW(nullptr, /*bManualReset=*/TRUE, FALSE, nullptr));
}

OVERLAPPED operation_on(const common::Handle& event) {
    ResetEvent(event.get());
    return {.hEvent = event.get()};
}

}  // namespace

std::shared_ptr<HelperConnection> HelperConnection::connect(Callbacks callbacks, DWORD* error) {
    DWORD ignored = 0;
    DWORD& code = error ? *error : ignored;

    common::Handle pipe = open_helper_pipe(code);
    if (!pipe) return nullptr;
    std::shared_ptr<HelperConnection> connection(new HelperConnection(std::move(pipe), std::move(callbacks)));
    return connection->start(code) ? connection : nullptr;
}

HelperConnection::HelperConnection(common::Handle pipe, Callbacks callbacks)
    : pipe_(std::move(pipe)), callbacks_(std::move(callbacks)) {}

HelperConnection::~HelperConnection() {
    close();
}

bool HelperConnection::start(DWORD& error) {
    if ((stop_event_ = make_event()) && (read_event_ = make_event()) && (write_event_ = make_event())) {
        reader_.reset(CreateThread(nullptr, 0, reader_thread, this, 0, nullptr));
    }
    error = reader_ ? ERROR_SUCCESS : GetLastError();
    return static_cast<bool>(reader_);
}

void HelperConnection::close() {
    if (closing_.exchange(true)) return;
    if (reader_) {
        SetEvent(stop_event_.get());
        CancelIoEx(pipe_.get(), nullptr);
        WaitForSingleObject(reader_.get(), INFINITE);
    }
    fail_all(TransactOutcome::disconnected);

    const std::lock_guard lock(write_mutex_);
    pipe_.reset();
}

TransactResult HelperConnection::transact(ipc::HelperCommand command, ipc::ByteView payload,
                                          std::chrono::milliseconds timeout, bool cancel_on_timeout) {
    if (payload.size() > ipc::kMaxPayloadSize) return {TransactOutcome::payload_too_large};
    if (!is_open()) return {TransactOutcome::not_connected};
    PendingRequest request{.answered = make_event()};
    if (!request.answered) return {TransactOutcome::not_connected};

    const uint32_t id = add_pending(request);
    {
        const common::ScopeExit stop_waiting([&] { remove_pending(id); });
        if (!send_frame(FrameKind::request, command, id, payload)) {
            return {broken_ || reader_ended_ ? TransactOutcome::disconnected : TransactOutcome::not_connected};
        }
        WaitForSingleObject(request.answered.get(), static_cast<DWORD>(timeout.count()));
    }
    if (request.done) return std::move(request.result);

    if (cancel_on_timeout) send_frame(FrameKind::cancel, command, id, {});
    return {TransactOutcome::timeout};
}

void HelperConnection::PendingRequest::finish(TransactResult final_result) {
    if (std::exchange(done, true)) return;
    result = std::move(final_result);
    SetEvent(answered.get());
}

uint32_t HelperConnection::add_pending(PendingRequest& request) {
    uint32_t id = next_id_++;
    if (id == 0) id = next_id_++;  // the counter wrapped; 0 belongs to events

    const std::lock_guard lock(pending_mutex_);
    pending_[id] = &request;
    return id;
}

void HelperConnection::remove_pending(uint32_t id) {
    const std::lock_guard lock(pending_mutex_);
    pending_.erase(id);
}

// A reply that nobody waits for any more is dropped.
void HelperConnection::complete(const ipc::FrameHeader& header, ipc::Bytes payload) {
    const std::lock_guard lock(pending_mutex_);
    if (const auto entry = pending_.find(header.request_id); entry != pending_.end()) {
        entry->second->finish({TransactOutcome::replied, header.status, std::move(payload)});
    }
}

void HelperConnection::fail_all(TransactOutcome outcome) {
    const std::lock_guard lock(pending_mutex_);
    for (const auto& [id, request] : pending_) request->finish({outcome});
}

bool HelperConnection::send_frame(FrameKind kind, ipc::HelperCommand command, uint32_t id, ipc::ByteView payload) {
    auto frame = ipc::encode_frame(kind, static_cast<uint8_t>(command), ipc::HelperStatus::ok, id, payload);
    if (!frame) return false;
    const bool written = write(*frame);
    SecureZeroMemory(frame->data(), frame->size());  // it may hold a password
    return written;
}

bool HelperConnection::write(ipc::ByteView bytes) {
    const std::lock_guard lock(write_mutex_);
    if (!is_open()) return false;

    OVERLAPPED operation = operation_on(write_event_);
    const BOOL started = WriteFile(pipe_.get(), bytes.data(), static_cast<DWORD>(bytes.size()), nullptr, &operation);
    if (finish_io(started, operation, kWriteTimeoutMs) == bytes.size()) return true;

    // After part of a frame the stream is of no use.
    broken_ = true;
    SetEvent(stop_event_.get());
    return false;
}

// The number of bytes moved; nothing when the operation failed, timed out or was stopped.
std::optional<DWORD> HelperConnection::finish_io(BOOL started, OVERLAPPED& operation, DWORD timeout_ms) {
    if (!started) {
        if (GetLastError() != ERROR_IO_PENDING) return std::nullopt;
        const HANDLE events[] = {operation.hEvent, stop_event_.get()};
        if (WaitForMultipleObjects(std::size(events), events, FALSE, timeout_ms) != WAIT_OBJECT_0) {
            CancelIoEx(pipe_.get(), &operation);
        }
    }
    DWORD count = 0;
    if (!GetOverlappedResult(pipe_.get(), &operation, &count, /*bWait=*/TRUE)) return std::nullopt;
    return count;
}

DWORD WINAPI HelperConnection::reader_thread(void* connection) noexcept {
    auto& self = *static_cast<HelperConnection*>(connection);
    const TransactOutcome outcome = self.read_until_failure();

    if (outcome == TransactOutcome::protocol_error) self.broken_ = true;
    self.reader_ended_ = true;
    self.fail_all(outcome);
    if (!self.closing_ && self.callbacks_.on_lost) self.callbacks_.on_lost(self, self.service_stopping_);
    return 0;
}

TransactOutcome HelperConnection::read_until_failure() {
    ipc::Bytes buffer(ipc::kMaxFrameSize);
    ipc::FrameDecoder decoder = ipc::frame_decoder_init();
    while (is_open()) {
        OVERLAPPED operation = operation_on(read_event_);
        const BOOL started =
            ReadFile(pipe_.get(), buffer.data(), static_cast<DWORD>(buffer.size()), nullptr, &operation);
        const auto count = finish_io(started, operation, INFINITE);
        if (!count) break;
        if (!ipc::frame_decoder_feed(decoder, {buffer.data(), *count}) || !deliver_frames(decoder)) {
            return TransactOutcome::protocol_error;
        }
    }
    return TransactOutcome::disconnected;
}

// False when the helper broke the protocol.
bool HelperConnection::deliver_frames(ipc::FrameDecoder& decoder) {
    ipc::FrameHeader header{};
    ipc::Bytes payload;
    while (ipc::frame_decoder_next(decoder, header, payload)) {
        switch (header.kind) {
            case FrameKind::reply: complete(header, std::exchange(payload, {})); break;
            case FrameKind::event: deliver_event(static_cast<ipc::HelperEvent>(header.type), payload); break;
            default: return false;
        }
    }
    return !ipc::frame_decoder_failed(decoder);
}

void HelperConnection::deliver_event(ipc::HelperEvent event, const ipc::Bytes& payload) {
    if (event == ipc::HelperEvent::service_stopping) service_stopping_ = true;
    if (callbacks_.on_event) callbacks_.on_event(*this, event, payload);
}
