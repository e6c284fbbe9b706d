// A peer on the helper's pipe that records what it is sent and answers as the test says.
#pragma once

#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/handle.h"
#include "ipc/commands.h"
#include "ipc/payloads.h"

namespace test {

struct Frame {
    ipc::FrameHeader header;
    ipc::Bytes payload;

    ipc::HelperCommand command() const { return static_cast<ipc::HelperCommand>(header.type); }

    template <ipc::Payload Value>
    Value as() const {
        return ipc::decode_payload<Value>(payload).value();
    }
};

struct Answer {
    ipc::HelperStatus status = ipc::HelperStatus::ok;
    ipc::Bytes payload;
    bool silent = false;
};

inline const Answer kSilence{.silent = true};

template <ipc::Payload Value>
Answer ok(const Value& value) {
    return {ipc::HelperStatus::ok, ipc::encode_payload(value)};
}

Answer ok_text(std::string_view text);

// Serves one client after the other. Unless told otherwise it answers as an idle helper of the right version.
class ScriptedHelper {
public:
    ScriptedHelper();
    ~ScriptedHelper();

    void answer(ipc::HelperCommand command, Answer answer);
    void answer_once(ipc::HelperCommand command, Answer answer);

    void reply(const Frame& request, const Answer& answer);
    void send_event(ipc::HelperEvent event, ipc::ByteView payload = {});
    void send_bytes(ipc::ByteView bytes);
    void hang_up();

    // Waits for the oldest frame of that command that has not been taken yet.
    Frame take(ipc::HelperCommand command);

    // The commands of the frames not taken yet, by name and separated by blanks; takes them all.
    std::string take_names();

private:
    void serve(common::Handle listening);
    void read_frames();
    void receive(const Frame& frame);
    std::optional<DWORD> finish(HANDLE pipe, BOOL started, OVERLAPPED& operation);

    std::recursive_mutex mutex_;
    std::map<ipc::HelperCommand, Answer> answers_;
    std::multimap<ipc::HelperCommand, Answer> single_answers_;
    std::deque<Frame> received_;
    common::Handle client_;
    common::Handle stop_{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    common::Handle hang_up_{CreateEventW(nullptr, FALSE, FALSE, nullptr)};
    std::thread server_;
};

}  // namespace test
