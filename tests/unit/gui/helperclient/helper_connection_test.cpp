#include "gui/helperclient/helper_connection.h"

#include <future>

#include "gui/helperclient/open_pipe.h"
#include "ipc/helper_pipe.h"
#include "tests/unit/gui/helperclient/scripted_helper.h"
#include "tests/unit/support/runtime_fixture.h"

namespace test {
namespace {

using namespace std::chrono_literals;
using ipc::FrameKind;
using ipc::HelperCommand;
using ipc::HelperStatus;

constexpr auto kSlowCommand = HelperCommand::get_log;

// Wine has one user only, so a stranger is played by a process that cannot be opened.
bool server_is_a_stranger = false;

BOOL WINAPI pipe_server_process_id(HANDLE, ULONG* id) {
    *id = server_is_a_stranger ? 0xFFFFFFF0 : GetCurrentProcessId();
    return TRUE;
}

class HelperConnectionTest : public ::testing::Test {
protected:
    HelperConnectionTest() { helper.answer(kSlowCommand, kSilence); }

    std::shared_ptr<HelperConnection> connect() {
        return HelperConnection::connect({.on_lost = [this](HelperConnection&, bool stopping) {
            was_stopping = stopping;
            ++losses;
        }});
    }

    std::future<TransactResult> start_request() {
        return std::async(std::launch::async, [this] { return connection->transact(kSlowCommand, {}, 10min, false); });
    }

    std::atomic<int> losses = 0;
    std::atomic<bool> was_stopping = false;
    ScriptedHelper helper;
    std::shared_ptr<HelperConnection> connection = connect();
};

TEST_F(HelperConnectionTest, RepliesFindTheirRequestsInAnyOrderAndInAnyPieces) {
    auto first = start_request();
    const Frame first_request = helper.take(kSlowCommand);
    auto second = start_request();
    const Frame second_request = helper.take(kSlowCommand);

    const ipc::Bytes large(ipc::kMaxPayloadSize, 7);
    ipc::Bytes stream;
    for (const auto& [id, status, payload] : {std::tuple{second_request.header.request_id, HelperStatus::ok, large},
                                              {999, HelperStatus::ok, {}},
                                              {first_request.header.request_id, HelperStatus::unauthorized, {2}}}) {
        const ipc::Bytes frame = *ipc::encode_frame(FrameKind::reply, 0, status, id, payload);
        stream.insert(stream.end(), frame.begin(), frame.end());
    }
    ipc::ByteView rest = stream;
    for (const size_t piece : {1, 18, 2, 32750}) {
        helper.send_bytes(rest.first(piece));
        rest = rest.subspan(piece);
        std::this_thread::sleep_for(10ms);
    }
    helper.send_bytes(rest);

    EXPECT_EQ(second.get().payload, large);
    const TransactResult refused = first.get();
    EXPECT_TRUE(refused.replied(HelperStatus::unauthorized));
    EXPECT_EQ(refused.payload, ipc::Bytes{2});
}

TEST_F(HelperConnectionTest, OnlyPayloadsThatFitAFrameAreSent) {
    const ipc::Bytes too_large(ipc::kMaxPayloadSize + 1, 1);
    const auto largest = ipc::ByteView(too_large).subspan(1);
    EXPECT_EQ(connection->transact(HelperCommand::exit, too_large, 10min, false).outcome,
              TransactOutcome::payload_too_large);
    EXPECT_TRUE(connection->transact(HelperCommand::exit, largest, 10min, false).ok());
    EXPECT_EQ(helper.take(HelperCommand::exit).payload.size(), largest.size());
}

TEST_F(HelperConnectionTest, SilenceEndsInACancelFrameWhenAskedAndALateReplyIsDropped) {
    EXPECT_EQ(connection->transact(kSlowCommand, {}, 20ms, false).outcome, TransactOutcome::timeout);
    helper.take(kSlowCommand);
    EXPECT_EQ(connection->transact(kSlowCommand, {}, 20ms, true).outcome, TransactOutcome::timeout);
    const Frame request = helper.take(kSlowCommand);
    const Frame cancel = helper.take(kSlowCommand);
    EXPECT_EQ(request.header.kind, FrameKind::request);
    EXPECT_EQ(cancel.header.kind, FrameKind::cancel);
    EXPECT_EQ(cancel.header.request_id, request.header.request_id);

    helper.reply(request, {HelperStatus::cancelled});
    EXPECT_TRUE(connection->transact(HelperCommand::version, {}, 10min, false).ok());
}

TEST_F(HelperConnectionTest, ABrokenProtocolFailsEveryWaiterAndIsReportedOnce) {
    const ipc::Bytes event = *ipc::encode_frame(FrameKind::event, 5, {}, 0);
    ipc::Bytes good_then_bad = event;
    good_then_bad.resize(2 * event.size(), 0xAA);
    const ipc::Bytes violations[] = {
        ipc::Bytes(20, 'X'),
        {0x01},
        good_then_bad,
        *ipc::encode_frame(FrameKind::request, 1, {}, 1),
        *ipc::encode_frame(FrameKind::cancel, 1, {}, 1),
        *ipc::encode_frame(FrameKind::event, 1, {}, 1),
    };
    for (const ipc::Bytes& violation : violations) {
        auto waiters = std::array{start_request(), start_request()};
        helper.take(kSlowCommand);
        helper.take(kSlowCommand);
        helper.send_bytes(violation);

        for (auto& waiter : waiters) EXPECT_EQ(waiter.get().outcome, TransactOutcome::protocol_error);
        EXPECT_EQ(start_request().get().outcome, TransactOutcome::not_connected);
        ASSERT_TRUE(eventually([&] { return losses > 0; }));
        connection->close();
        EXPECT_EQ(losses.exchange(0), 1);
        connection = connect();
    }
}

TEST_F(HelperConnectionTest, TheEndOfThePipeTellsWhetherTheServiceWasStopping) {
    for (const bool announced : {false, true}) {
        auto waiter = start_request();
        helper.take(kSlowCommand);
        if (announced) helper.send_event(ipc::HelperEvent::service_stopping);
        helper.hang_up();

        EXPECT_EQ(waiter.get().outcome, TransactOutcome::disconnected);
        ASSERT_TRUE(eventually([&] { return losses.exchange(0) == 1; }));
        EXPECT_EQ(was_stopping, announced);
        connection = connect();
    }
}

TEST_F(HelperConnectionTest, ClosingReleasesAWaiterAndIsNoLoss) {
    auto waiter = start_request();
    helper.take(kSlowCommand);
    connection->close();
    connection->close();
    EXPECT_EQ(waiter.get().outcome, TransactOutcome::disconnected);
    EXPECT_EQ(losses, 0);
}

TEST(OpenHelperPipe, TellsWhyThePipeIsOfNoUse) {
    DWORD error = 0;
    EXPECT_FALSE(HelperConnection::connect({}, &error));
    EXPECT_EQ(error, DWORD{ERROR_FILE_NOT_FOUND});

    const common::Handle only_instance = ipc::create_helper_pipe_instance(true);
    server_is_a_stranger = true;
    EXPECT_FALSE(HelperConnection::connect({}, &error));
    server_is_a_stranger = false;
    EXPECT_EQ(error, kErrorForeignPipeServer);

    EXPECT_FALSE(HelperConnection::connect({}, &error));  // the instance stays taken
    EXPECT_EQ(error, DWORD{ERROR_PIPE_BUSY});
}

}  // namespace
}  // namespace test

// The linker takes this pointer in place of the import from kernel32.dll.
extern "C" {
auto __imp_GetNamedPipeServerProcessId = &test::pipe_server_process_id;
}
