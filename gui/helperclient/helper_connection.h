// The transport to the helper service: frames requests, matches replies to them by id, and hands on events.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

#include "common/handle.h"
#include "gui/helperclient/transact_result.h"
#include "ipc/commands.h"
#include "ipc/frame_decoder.h"

// Never retries and never reconnects: once it has stopped being open, the owner makes a new one.
class HelperConnection {
public:
    // Both run on the reader thread. They must return promptly and must not close the connection.
    struct Callbacks {
        std::function<void(HelperConnection&, ipc::HelperEvent, const ipc::Bytes& payload)> on_event;

        // At most once, after every waiting request has failed; not for `close`.
        std::function<void(HelperConnection&, bool service_stopping)> on_lost;
    };

    // Null on failure; `error` receives one of open_helper_pipe's codes, or 0.
    static std::shared_ptr<HelperConnection> connect(Callbacks callbacks, DWORD* error = nullptr);

    ~HelperConnection();

    // Sends one request and waits for its reply. Any number of threads may do so at once.
    TransactResult transact(ipc::HelperCommand command, ipc::ByteView payload, std::chrono::milliseconds timeout,
                            bool cancel_on_timeout);

    // Fails the waiting requests as disconnected.
    void close();

    bool is_open() const { return !closing_ && !broken_ && !reader_ended_; }

private:
    struct PendingRequest {
        common::Handle answered;
        TransactResult result;
        bool done = false;

        void finish(TransactResult final_result);
    };

    HelperConnection(common::Handle pipe, Callbacks callbacks);
    bool start(DWORD& error);

    uint32_t add_pending(PendingRequest& request);
    void remove_pending(uint32_t id);
    void complete(const ipc::FrameHeader& header, ipc::Bytes payload);
    void fail_all(TransactOutcome outcome);

    bool send_frame(ipc::FrameKind kind, ipc::HelperCommand command, uint32_t id, ipc::ByteView payload);
    bool write(ipc::ByteView bytes);
    std::optional<DWORD> finish_io(BOOL started, OVERLAPPED& operation, DWORD timeout_ms);

    static DWORD WINAPI reader_thread(void* connection) noexcept;
    TransactOutcome read_until_failure();
    bool deliver_frames(ipc::FrameDecoder& decoder);
    void deliver_event(ipc::HelperEvent event, const ipc::Bytes& payload);

    common::Handle pipe_;
    common::Handle stop_event_;
    common::Handle read_event_;
    common::Handle write_event_;
    common::Handle reader_;
    const Callbacks callbacks_;

    std::mutex pending_mutex_;
    std::map<uint32_t, PendingRequest*> pending_;  // each lives in the `transact` call that waits for it

    std::mutex write_mutex_;  // one whole frame at a time; also guards the closing of the pipe
    std::atomic<uint32_t> next_id_ = 1;

    // None of these is ever cleared.
    std::atomic<bool> broken_ = false;
    std::atomic<bool> closing_ = false;
    std::atomic<bool> reader_ended_ = false;
    std::atomic<bool> service_stopping_ = false;
};
