#include "helper/service/pipe/legacy_client.h"

#include "helper/service/log.h"

namespace helper {
namespace {

using Message = std::array<uint8_t, 255>;

constexpr DWORD kPatienceMs = 5000;
constexpr uint8_t kLegacyProtocol = 1;
constexpr uint8_t kVersionCommand = 1;

std::optional<Message> collect_message(PipeSession& session, ipc::ByteView received) {
    Message message{};
    size_t filled = std::min(received.size(), message.size());
    std::copy_n(received.begin(), filled, message.begin());
    while (filled < message.size()) {
        const PipeSession::ReadResult read = session.read(std::span(message).subspan(filled), kPatienceMs);
        if (read.outcome != PipeSession::ReadOutcome::data) return std::nullopt;
        filled += read.count;
    }
    return message;
}

// After the protocol and the command come the payload's length and the payload: the version, or an error status.
Message answer_to(uint8_t command) {
    if (command != kVersionCommand) return {kLegacyProtocol, command, 1, 255};
    return {kLegacyProtocol,          command, 3, ipc::kHelperVersion.major, ipc::kHelperVersion.minor,
            ipc::kHelperVersion.patch};
}

}  // namespace

void answer_legacy_client(PipeSession& session, ipc::ByteView received) {
    const std::optional<Message> message = collect_message(session, received);
    if (!message) return;
    const uint8_t command = (*message)[1];
    log_for(session.client_kind(),
            "session %u: protocol v1 client (pid %u) sent command %u; answered with the version only", session.number(),
            session.client().pid, command);
    if (session.write(answer_to(command))) session.flush(kPatienceMs);
}

}  // namespace helper
