#include "helper/service/pipe/session_reader.h"

#include "helper/service/log.h"
#include "helper/service/pipe/legacy_client.h"
#include "ipc/frame_decoder.h"

namespace helper {
namespace {

using ReadOutcome = PipeSession::ReadOutcome;

class SessionReader {
public:
    SessionReader(const SessionPtr& session, const PipeServerCallbacks& callbacks, const ReadLimits& limits)
        : session_(session), callbacks_(callbacks), limits_(limits) {}

    // Returns why the session ends.
    const char* run() {
        ipc::Bytes buffer(ipc::kMaxFrameSize);
        for (;;) {
            const ReadWait wait = next_read_wait(facts(), limits_, now());
            const DWORD timeout_ms = wait.lapse == Lapse::none ? INFINITE : static_cast<DWORD>(wait.timeout.count());
            const PipeSession::ReadResult read = session_->read(buffer, timeout_ms);
            if (read.outcome == ReadOutcome::timeout) return reason_for(wait.lapse);
            if (read.outcome != ReadOutcome::data) return reason_for(read.outcome);

            const bool good = ipc::frame_decoder_feed(decoder_, std::span(buffer).first(read.count));
            SecureZeroMemory(buffer.data(), read.count);  // it may have held a password
            if (ipc::frame_decoder_is_legacy(decoder_)) {
                answer_legacy_client(*session_, ipc::frame_decoder_pending(decoder_));
                return "protocol v1 client";
            }
            if (!good) return "protocol violation";
            if (const char* const ended = deliver_frames()) return ended;
            if (!unfinished_since_ && ipc::frame_decoder_buffered(decoder_) > 0) unfinished_since_ = now();
        }
    }

    uint32_t frame_count() const { return frame_count_; }

private:
    SessionTime now() const { return SessionTime(session_->age().elapsed_ms()); }

    ReaderFacts facts() const { return {frame_count_ > 0, last_frame_, unfinished_since_, session_->is_accepted()}; }

    static const char* reason_for(Lapse lapse) {
        switch (lapse) {
            case Lapse::no_request: return "no request in time";
            case Lapse::incomplete_frame: return "incomplete frame";
            default: return "quiet, and no request accepted";
        }
    }

    const char* reason_for(ReadOutcome outcome) const {
        switch (outcome) {
            case ReadOutcome::pipe_closed: return "pipe closed";
            case ReadOutcome::closed_by_service:
                return session_->made_room() ? "made room for another client" : "closed by the service";
            case ReadOutcome::wait_failed: return "wait failed";
            default: return "read failed";
        }
    }

    // Why the session ends, or nothing.
    const char* deliver_frames() {
        ipc::FrameHeader header;
        ipc::Bytes payload;
        while (!session_->is_closing() && ipc::frame_decoder_next(decoder_, header, payload)) {
            ++frame_count_;
            last_frame_ = now();
            unfinished_since_.reset();
            session_->enable_events();
            if (header.kind == ipc::FrameKind::request) {
                callbacks_.on_request(session_, header, std::exchange(payload, {}));
            } else if (header.kind == ipc::FrameKind::cancel) {
                session_cancel(header.request_id);
            } else {
                return "protocol violation";
            }
            if (!wait_for_room()) return "answers not read";
        }
        return ipc::frame_decoder_failed(decoder_) ? "protocol violation" : nullptr;
    }

    // No more is read from a client that does not read its answers; a stranger has no longer for it than for a quiet
    // spell, so that it cannot hold its slot by sending more than the service queues for it.
    bool wait_for_room() {
        const ReadWait wait = next_read_wait(facts(), limits_, now());
        return session_->output().wait_for_room(wait.lapse == Lapse::none ? std::nullopt : std::optional(wait.timeout));
    }

    void session_cancel(uint32_t id) {
        if (const auto request = session_->in_flight().cancel_in_flight(id)) callbacks_.on_cancel(*session_, *request);
    }

    const SessionPtr& session_;
    const PipeServerCallbacks& callbacks_;
    const ReadLimits& limits_;
    ipc::FrameDecoder decoder_ = ipc::frame_decoder_init();
    uint32_t frame_count_ = 0;
    SessionTime last_frame_{};
    std::optional<SessionTime> unfinished_since_;
};

}  // namespace

void read_session(const SessionPtr& session, const PipeServerCallbacks& callbacks, const ReadLimits& limits) {
    SessionReader reader(session, callbacks, limits);
    const char* const reason = reader.run();
    session->close();
    log_for(session->client_kind(), "session %u (pid %u) closed: %s; %u frames in %llu ms; %u event(s) dropped",
            session->number(), session->client().pid, reason, reader.frame_count(), session->age().elapsed_ms(),
            session->output().dropped_events());
    callbacks.on_disconnect(*session);
    for (const InFlightRequest& request : session->in_flight().cancel_all_in_flight()) {
        callbacks.on_cancel(*session, request);
    }
}

}  // namespace helper
