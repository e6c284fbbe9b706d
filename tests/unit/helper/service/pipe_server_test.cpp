#include "helper/service/pipe/pipe_server.h"

#include <gtest/gtest.h>

#include <thread>

#include "common/file.h"
#include "common/text.h"
#include "ipc/helper_pipe.h"
#include "ipc/helper_service.h"
#include "tests/unit/helper/service/captured_log.h"

namespace {

using namespace helper;
using namespace std::chrono_literals;

const std::string kRequest(common::as_text(*ipc::encode_frame(ipc::FrameKind::request, 1, ipc::HelperStatus::ok, 1)));

size_t occurrences(std::string_view text, std::string_view part) {
    size_t found = 0;
    for (size_t at = text.find(part); at != text.npos; at = text.find(part, at + part.size())) ++found;
    return found;
}

common::Handle open_client() {
    return common::Handle(
        CreateFileW(ipc::helper_pipe_name(), ipc::kHelperPipeClientAccess, 0, nullptr, OPEN_EXISTING, 0, nullptr));
}

// A server that answers every request with a full frame, and one client of it. The service accepts the clients of
// the first `accepted_sessions` sessions as they connect, and of no other.
class PipeServerTest : public testing::Test {
protected:
    void connect(ReadLimits limits, size_t reserved = 0) {
        const auto judge = [this](PipeSession& session) {
            if (session.number() <= accepted_sessions) session.mark_accepted();
        };
        const auto answer = [this](const SessionPtr& session, const ipc::FrameHeader& header, const ipc::Bytes&) {
            session->send_reply_frame(header, ipc::HelperStatus::ok, ipc::Bytes(ipc::kMaxPayloadSize));
            ++requests;
        };
        server.emplace(PipeServerCallbacks{.on_connect = judge,
                                           .on_request = answer,
                                           .on_cancel = [](auto&, auto&) {},
                                           .on_disconnect = [](auto&) {}},
                       stop, limits, reserved);
        common::Handle instance = ipc::create_helper_pipe_instance(true);
        client = open_client();
        ASSERT_TRUE(server->start_session(std::move(instance)));
    }

    bool connect_another() {
        common::Handle instance = ipc::create_helper_pipe_instance(false);
        others.push_back(open_client());
        return server->start_session(std::move(instance));
    }

    void TearDown() override { EXPECT_TRUE(server->close_all_sessions(60s)); }

    void wait_for_the_end_of_the_session() {
        while (server->session_count() > 0) Sleep(10);
    }

    CapturedLog log;
    Event stop;
    std::optional<PipeServer> server;
    uint32_t accepted_sessions = 0;
    std::atomic<int> requests = 0;
    common::Handle client;
    std::vector<common::Handle> others;
};

TEST_F(PipeServerTest, ClosesAClientThatNeverAsks) {
    connect({.first_frame = 50ms});
    wait_for_the_end_of_the_session();
    EXPECT_TRUE(log.has("closed: no request in time; 0 frames"));
}

TEST_F(PipeServerTest, ClosesAQuietStranger) {
    connect({.quiet_stranger = 50ms});
    common::write_all(client.get(), kRequest);
    wait_for_the_end_of_the_session();
    EXPECT_TRUE(log.has("closed: quiet, and no request accepted; 1 frames"));
}

TEST_F(PipeServerTest, TheOldestStrangerMakesRoomForANewcomer) {
    connect({});
    while (others.size() < PipeServer::kMaxSessions) ASSERT_TRUE(connect_another());
    while (!log.has("closed: made room for another client")) Sleep(10);
    EXPECT_TRUE(log.has("session 1 (pid " + std::to_string(GetCurrentProcessId()) + ") makes room"));
    EXPECT_EQ(server->session_count(), PipeServer::kMaxSessions);
}

TEST_F(PipeServerTest, AFloodOfStrangersWearsOutOnlyItsOwnSessionsAndHardlyWritesToTheLog) {
    constexpr size_t kReserved = 4;
    constexpr size_t kFlood = 100;
    accepted_sessions = 1;
    connect({}, kReserved);
    const auto flooding = LineThinning::Clock::now();
    while (others.size() < kFlood) ASSERT_TRUE(connect_another());
    EXPECT_EQ(server->session_count(), 1 + PipeServer::kMaxSessions - kReserved) << "the reserved slots stay free";

    common::write_all(client.get(), kRequest);
    std::string reply(ipc::kMaxFrameSize, '\0');
    DWORD count = 0;
    EXPECT_TRUE(ReadFile(client.get(), reply.data(), static_cast<DWORD>(reply.size()), &count, nullptr));
    EXPECT_EQ(count, ipc::kMaxFrameSize) << "the accepted session is served";

    EXPECT_TRUE(server->close_all_sessions(60s));
    const std::string text = log.text();
    const size_t told = occurrences(text, "makes room for") + occurrences(text, "closed: made room for another client");
    const auto seconds = std::chrono::ceil<std::chrono::seconds>(LineThinning::Clock::now() - flooding);
    EXPECT_LE(told, LineThinning::kLinesInFull + static_cast<size_t>(seconds / LineThinning::kSpacing));
    EXPECT_TRUE(log.has("makes room for pid " + std::to_string(GetCurrentProcessId()) + ": 13 sessions are open"))
        << "the table of the reserving service is not full";
    EXPECT_FALSE(log.has("session 1 (pid " + std::to_string(GetCurrentProcessId()) + ") makes room"));
}

TEST_F(PipeServerTest, GivesEachFrameItsOwnTimeToFinish) {
    constexpr auto kLimit = 300ms;
    connect({.unfinished_frame = kLimit});
    common::write_all(client.get(), kRequest + kRequest.substr(0, 10));
    lumrel::lumrel_msleep(kLimit / 2);
    const lumrel::stopwatch since_second_frame;
    common::write_all(client.get(), kRequest.substr(10) + kRequest.substr(0, 10));
    wait_for_the_end_of_the_session();
    EXPECT_TRUE(log.has("closed: incomplete frame"));
    // On a machine too busy to deliver the second frame in time, there is nothing to measure.
    EXPECT_TRUE(requests < 2 || since_second_frame.remaining(kLimit - 30ms) == 0);
}

TEST_F(PipeServerTest, StopsReadingAClientThatDoesNotReadAndLosesNoReply) {
    constexpr int kSent = 100;
    constexpr int kThatFillTheBacklog = OutputQueue::kBacklogLimit / ipc::kMaxFrameSize + 1;
    connect({});
    common::write_all(client.get(), common::join(std::vector(kSent, kRequest), ""));
    while (requests < kThatFillTheBacklog) Sleep(10);
    Sleep(100);
    EXPECT_LE(requests, kThatFillTheBacklog + 2) << "beside the backlog only the pipe and the writer hold a frame";

    std::string buffer(ipc::kMaxFrameSize, '\0');
    DWORD count = 0;
    for (size_t left = kSent * ipc::kMaxFrameSize; left > 0; left -= count) {
        ASSERT_TRUE(ReadFile(client.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &count, nullptr));
    }
}

TEST_F(PipeServerTest, DoesNotWaitForEverOnAnOldClientThatIgnoresItsAnswer) {
    connect({});
    common::write_all(client.get(), std::string(255, '\x01'));
    while (!log.has("answered with the version only")) Sleep(10);
    EXPECT_TRUE(server->close_all_sessions(60s));
    EXPECT_TRUE(log.has("closed: protocol v1 client"));
}

// Closed sessions that a worker still holds, as under a flood of connects, each with a reader and a writer that ended.
// The service accepts a client as it connects while `accepting` is set; one that keeps `reserved` slots for such
// clients is a signed service.
class PipeServerRoomTest : public testing::Test {
protected:
    explicit PipeServerRoomTest(size_t reserved = 0) {
        const auto judge = [this](PipeSession& session) {
            if (accepting) session.mark_accepted();
        };
        const auto hold = [this](const SessionPtr& session, const ipc::FrameHeader&, const ipc::Bytes&) {
            const std::lock_guard lock(held_mutex);
            if (!stop.is_set()) held.push_back(session);
        };
        server.emplace(PipeServerCallbacks{.on_connect = judge,
                                           .on_request = hold,
                                           .on_cancel = [](auto&, auto&) {},
                                           .on_disconnect = [](auto&) {}},
                       stop, ReadLimits{}, reserved);
        accepter = std::thread([this] { server->accept_helper_pipe({}, connected); });
    }

    ~PipeServerRoomTest() override {
        stop.set();
        if (accepter.joinable()) accepter.join();
        release();
        EXPECT_TRUE(server->close_all_sessions(60s));
    }

    // A client that asks once, and whose session the service then holds.
    void ask() {
        common::Handle pipe;
        while (!(pipe = open_client())) Sleep(5);  // busy while the accept thread makes its next instance
        common::write_all(pipe.get(), kRequest);
        clients.push_back(std::move(pipe));
    }

    size_t held_count() {
        const std::lock_guard lock(held_mutex);
        return held.size();
    }

    void fill_the_room() {
        for (size_t asked = 1; asked <= PipeServer::kMaxLiveSessions; ++asked) {
            ask();
            while (held_count() < asked) Sleep(5);
        }
    }

    void release() {
        const std::lock_guard lock(held_mutex);
        held.clear();
    }

    CapturedLog log;
    std::atomic<bool> accepting = false;
    Event stop;
    Event connected;
    std::mutex held_mutex;
    std::vector<SessionPtr> held;
    std::optional<PipeServer> server;
    std::thread accepter;
    std::vector<common::Handle> clients;
};

TEST_F(PipeServerRoomTest, ConnectsNoClientWhileTooManySessionRecordsLive) {
    fill_the_room();
    Sleep(500);
    EXPECT_FALSE(open_client()) << "no instance waits for a place, nor takes a client that nobody serves";
    EXPECT_EQ(GetLastError(), DWORD{ERROR_PIPE_BUSY});

    release();
    ask();
    const lumrel::stopwatch released;
    while (held_count() == 0 && released.remaining(60s) > 0) Sleep(5);
    EXPECT_EQ(held_count(), 1u) << "the newcomer's session starts once the old records have ended";
}

TEST_F(PipeServerRoomTest, StopsWhileItWaitsForRoom) {
    fill_the_room();
    stop.set();
    accepter.join();
    EXPECT_EQ(held_count(), PipeServer::kMaxLiveSessions);
}

class SignedPipeServerRoomTest : public PipeServerRoomTest {
protected:
    SignedPipeServerRoomTest() : PipeServerRoomTest(4) {}
};

// Whether the service closed this client's pipe within a few seconds.
bool is_closed_by_the_service(HANDLE pipe) {
    for (const lumrel::stopwatch waited; waited.remaining(10s) > 0; Sleep(5)) {
        if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, nullptr, nullptr)) return GetLastError() == ERROR_BROKEN_PIPE;
    }
    return false;
}

TEST_F(SignedPipeServerRoomTest, TurnsStrangersAwayPastTheirShareOfRecordsAndStillServesItsOwnClients) {
    constexpr size_t kStrangersShare = PipeServer::kMaxLiveSessions - PipeServer::kMaxSessions;
    for (size_t asked = 1; asked <= kStrangersShare; ++asked) {
        ask();
        while (held_count() < asked) Sleep(5);
    }
    // More strangers than the places left, so that a place not given back would keep the last client out.
    for (size_t turned_away = 0; turned_away <= PipeServer::kMaxSessions; ++turned_away) {
        ask();
        ASSERT_TRUE(is_closed_by_the_service(clients.back().get())) << "stranger " << turned_away;
    }
    EXPECT_EQ(held_count(), kStrangersShare);

    accepting = true;
    ask();
    const lumrel::stopwatch asked;
    while (held_count() == kStrangersShare && asked.remaining(60s) > 0) Sleep(5);
    EXPECT_EQ(held_count(), kStrangersShare + 1) << "a client that the service accepts gets a place";
}

TEST(HelperServiceAccess, TellsAMissingServiceFromAFailure) {
    EXPECT_EQ(ipc::query_helper_service(), ipc::kServiceMissing);
    EXPECT_FALSE(ipc::start_helper_service());
    EXPECT_EQ(GetLastError(), DWORD{ERROR_SERVICE_DOES_NOT_EXIST});
    EXPECT_EQ(ipc::service_poll_interval(0), 1s);
    EXPECT_EQ(ipc::service_poll_interval(50000), 5s);
    EXPECT_EQ(ipc::service_poll_interval(200000), 10s);
}

}  // namespace
