#include "tests/unit/gui/helperclient/scripted_helper.h"

#include "common/text.h"
#include "ipc/frame_decoder.h"
#include "ipc/helper_pipe.h"
#include "tests/unit/support/runtime_fixture.h"

namespace test {
namespace {

struct Operation : OVERLAPPED {
    Operation() : OVERLAPPED{} { hEvent = event.get(); }

    common::Handle event{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
};

}  // namespace

Answer ok_text(std::string_view text) {
    return {ipc::HelperStatus::ok, {text.begin(), text.end()}};
}

ScriptedHelper::ScriptedHelper()
    : answers_{{ipc::HelperCommand::version, ok(ipc::kHelperVersion)},
               {ipc::HelperCommand::get_owner, ok(ipc::OwnerInfo{})},
               {ipc::HelperCommand::haltmere_active, ok(false)}},
      server_(&ScriptedHelper::serve, this, ipc::create_helper_pipe_instance(true)) {}

ScriptedHelper::~ScriptedHelper() {
    SetEvent(stop_.get());
    server_.join();
}

void ScriptedHelper::answer(ipc::HelperCommand command, Answer answer) {
    const std::lock_guard lock(mutex_);
    answers_[command] = std::move(answer);
}

void ScriptedHelper::answer_once(ipc::HelperCommand command, Answer answer) {
    const std::lock_guard lock(mutex_);
    single_answers_.emplace(command, std::move(answer));
}

void ScriptedHelper::reply(const Frame& request, const Answer& answer) {
    send_bytes(*ipc::encode_frame(ipc::FrameKind::reply, request.header.type, answer.status, request.header.request_id,
                                  answer.payload));
}

void ScriptedHelper::send_event(ipc::HelperEvent event, ipc::ByteView payload) {
    send_bytes(*ipc::encode_frame(ipc::FrameKind::event, static_cast<uint8_t>(event), {}, 0, payload));
}

void ScriptedHelper::send_bytes(ipc::ByteView bytes) {
    const std::lock_guard lock(mutex_);
    Operation operation;
    DWORD count = 0;
    if (WriteFile(client_.get(), bytes.data(), bytes.size(), nullptr, &operation) ||
        GetLastError() == ERROR_IO_PENDING) {
        GetOverlappedResult(client_.get(), &operation, &count, TRUE);
    }
}

void ScriptedHelper::hang_up() {
    SetEvent(hang_up_.get());
}

Frame ScriptedHelper::take(ipc::HelperCommand command) {
    Frame frame{};
    const bool arrived = eventually([&] {
        const std::lock_guard lock(mutex_);
        const auto found = std::ranges::find(received_, command, &Frame::command);
        if (found == received_.end()) return false;
        frame = *found;
        received_.erase(found);
        return true;
    });
    if (!arrived) throw std::runtime_error(std::string("No ") + ipc::command_name(command) + " arrived");
    return frame;
}

std::string ScriptedHelper::take_names() {
    const std::lock_guard lock(mutex_);
    std::vector<std::string> names;
    for (const Frame& frame : std::exchange(received_, {})) names.push_back(ipc::command_name(frame.command()));
    return common::join(names, " ");
}

void ScriptedHelper::serve(common::Handle listening) {
    for (;;) {
        Operation operation;
        const BOOL connected = ConnectNamedPipe(listening.get(), &operation);
        const bool came_early = !connected && GetLastError() != ERROR_IO_PENDING;
        if (!came_early && !finish(listening.get(), connected, operation)) return;

        std::unique_lock lock(mutex_);
        client_ = std::exchange(listening, ipc::create_helper_pipe_instance(false));
        lock.unlock();
        read_frames();
        lock.lock();
        client_.reset();
    }
}

void ScriptedHelper::read_frames() {
    ipc::FrameDecoder decoder;
    ipc::Bytes buffer(ipc::kMaxFrameSize);
    for (;;) {
        Operation operation;
        const BOOL started = ReadFile(client_.get(), buffer.data(), buffer.size(), nullptr, &operation);
        const auto count = finish(client_.get(), started, operation);
        if (!count) return;
        EXPECT_TRUE(ipc::frame_decoder_feed(decoder, {buffer.data(), *count}));
        for (Frame frame; ipc::frame_decoder_next(decoder, frame.header, frame.payload);) receive(frame);
    }
}

void ScriptedHelper::receive(const Frame& frame) {
    const std::lock_guard lock(mutex_);
    received_.push_back(frame);
    if (frame.header.kind != ipc::FrameKind::request) return;

    Answer answer = answers_[frame.command()];
    if (const auto [single, end] = single_answers_.equal_range(frame.command()); single != end) {
        answer = single_answers_.extract(single).mapped();
    }
    if (!answer.silent) reply(frame, answer);
}

std::optional<DWORD> ScriptedHelper::finish(HANDLE pipe, BOOL started, OVERLAPPED& operation) {
    if (!started && GetLastError() != ERROR_IO_PENDING) return std::nullopt;
    const HANDLE events[] = {operation.hEvent, stop_.get(), hang_up_.get()};
    const bool told_to_end = WaitForMultipleObjects(std::size(events), events, FALSE, INFINITE) != WAIT_OBJECT_0;
    if (told_to_end) CancelIoEx(pipe, &operation);
    DWORD count = 0;
    const bool done = GetOverlappedResult(pipe, &operation, &count, TRUE);  // also waits for the cancel
    // An operation that completed just as the hang-up came would otherwise swallow it.
    if (!done || told_to_end) return std::nullopt;
    return count;
}

}  // namespace test
