// One connected client: its pipe, who it is, its requests in flight and its output.
#pragma once

#include <atomic>
#include <memory>

#include "helper/service/client_identity.h"
#include "helper/service/event.h"
#include "helper/service/library/system.h"
#include "helper/service/log.h"
#include "helper/service/pipe/in_flight.h"
#include "helper/service/pipe/output_queue.h"
#include "ipc/payloads.h"

namespace helper {

ClientIdentity identify_client(HANDLE pipe);

// Shared by its reader, its writer and its requests' workers. The pipe closes when the last of them lets go.
class PipeSession {
public:
    enum class ReadOutcome { data, timeout, pipe_closed, closed_by_service, wait_failed, read_failed };

    struct ReadResult {
        ReadOutcome outcome;
        size_t count = 0;
    };

    PipeSession(uint32_t number, common::Handle pipe, const ClientIdentity& client)
        : number_(number), pipe_(std::move(pipe)), client_(client) {}

    bool has_events() const { return read_done_ && write_done_ && closing_event_; }
    uint32_t number() const { return number_; }
    const ClientIdentity& client() const { return client_; }
    const lumrel::stopwatch& age() const { return age_; }
    InFlightTable& in_flight() { return in_flight_; }
    OutputQueue& output() { return output_; }

    // Set when the client connects, before the session takes a slot. PeerAuthReason::none accepts the client.
    std::optional<ipc::PeerAuthReason> peer_verdict;

    // Lines about a client that the service refused, or whose session made room for another, are thinned; a client
    // not judged yet is told of in full.
    Client client_kind() const {
        const bool refused = peer_verdict.value_or(ipc::PeerAuthReason::none) != ipc::PeerAuthReason::none;
        return refused || made_room_ ? Client::stranger : Client::own;
    }

    // From any thread; whether the frame was queued.
    bool send_reply_frame(const ipc::FrameHeader& request, ipc::HelperStatus status, ipc::ByteView payload = {});
    bool send_event_frame(ipc::HelperEvent event, ipc::ByteView payload = {});

    // Until a client has sent a frame, nobody knows that it could read one.
    void enable_events() { events_enabled_ = true; }

    // Once the service has accepted the client, the session is never closed for being quiet, nor to make room for
    // another. A signed service accepts a verified client as it connects; an unsigned one, by its first request.
    void mark_accepted() { accepted_ = true; }
    bool is_accepted() const { return accepted_; }

    // Final. Ends every wait on the pipe.
    void close();
    bool is_closing() const { return closing_; }
    // Set from the close on.
    HANDLE closed_event() const { return closing_event_.get(); }

    // Gives the session's slot to a newcomer.
    void close_to_make_room() {
        made_room_ = true;
        close();
    }
    bool made_room() const { return made_room_; }

    ReadResult read(std::span<uint8_t> buffer, DWORD timeout_ms);
    bool write(ipc::ByteView bytes);

    // Waits until the client has read what was written; a client that does not is cut off.
    void flush(DWORD timeout_ms);

    // The body of the writer thread.
    void write_queued_frames();

private:
    bool queue_frame(ipc::FrameKind kind, std::optional<ipc::Bytes> frame);

    const uint32_t number_;
    const common::Handle pipe_;
    const ClientIdentity client_;
    const lumrel::stopwatch age_;
    Event read_done_;
    Event write_done_;
    Event closing_event_;
    std::atomic<bool> closing_ = false;
    std::atomic<bool> events_enabled_ = false;
    std::atomic<bool> accepted_ = false;
    std::atomic<bool> made_room_ = false;
    InFlightTable in_flight_;
    OutputQueue output_;
};

using SessionPtr = std::shared_ptr<PipeSession>;

}  // namespace helper
