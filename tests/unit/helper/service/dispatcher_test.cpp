// What takes more than the one user that Wine has: sessions here have no pipe, and any identity.
#include "helper/service/dispatch/dispatcher.h"

#include <future>

#include "helper/service/library/paths.h"
#include "tests/unit/helper/service/captured_log.h"
#include "tests/unit/helper/service/scratch_folder.h"

namespace {

using namespace helper;
using enum ipc::HelperStatus;
using ipc::HelperCommand;

ClientIdentity this_process_in(uint32_t logon_session) {
    return {true, logon_session, GetCurrentProcessId(), UINT64_MAX};
}

class Dispatch : public testing::Test {
protected:
    SessionPtr connect(const ClientIdentity& client) {
        return sessions.emplace_back(std::make_shared<PipeSession>(sessions.size() + 1, common::Handle(), client));
    }

    // The workers hold their sessions for as long as they use the dispatcher.
    ~Dispatch() override {
        for (const SessionPtr& session : sessions) {
            while (session.use_count() > 1) Sleep(1);
        }
    }

    ipc::HelperStatus ask(const SessionPtr& session, HelperCommand command, ipc::Bytes payload = {}) {
        payload.resize(ipc::request_payload_size(command));
        const auto type = static_cast<uint8_t>(command);
        dispatcher.start_request_worker(session, ipc::frame_header_init(ipc::FrameKind::request, type, ok, 1, 0),
                                        payload);
        return ipc::HelperStatus{session->output().take()->at(offsetof(ipc::FrameHeader, status))};
    }

    ipc::HelperStatus claim(const SessionPtr& session) {
        return ask(session, HelperCommand::set_log_path,
                   ipc::encode_payload(ipc::Path(make_scratch_folder() + "/log")));
    }

    CapturedLog log;
    Event stop;
    PipeServer server{{}, stop};
    LibraryState library{server, stop};
    PeerAuth auth{{.enabled = false}};
    Dispatcher dispatcher{library, auth};
    std::vector<SessionPtr> sessions;
};

TEST_F(Dispatch, AnotherUserMayLookButNotTouch) {
    const SessionPtr stranger = connect(this_process_in(2));
    EXPECT_EQ(ask(stranger, HelperCommand::stop_config), error) << "admitted while nobody owns the library";
    ASSERT_EQ(claim(connect(this_process_in(1))), ok);

    EXPECT_EQ(claim(stranger), busy);
    for (const auto command : {HelperCommand::exit, HelperCommand::stop_haltmere, HelperCommand::set_proxy}) {
        EXPECT_EQ(ask(stranger, command), busy);
    }
    EXPECT_EQ(ask(stranger, HelperCommand::haltmere_active), ok);
    EXPECT_EQ(library.get_owner_info(*stranger).same_logon_session, 0);
    EXPECT_EQ(ask(connect(this_process_in(1)), HelperCommand::stop_config), error);

    const CapturedLog cancels;
    dispatcher.cancel_request(*stranger, {1, HelperCommand::start_config, "home"});
    EXPECT_EQ(cancels.text(), "");
}

TEST_F(Dispatch, OnlyTheOwnersLogoffResetsTheLibrary) {
    const SessionPtr owner = connect(this_process_in(1));
    ASSERT_EQ(claim(owner), ok);
    library.handle_session_change(WTS_SESSION_LOCK, 1);
    library.handle_session_change(WTS_SESSION_LOGOFF, 2);
    EXPECT_EQ(ask(owner, HelperCommand::haltmere_active), ok);

    library.handle_session_change(WTS_SESSION_LOGOFF, 1);
    EXPECT_EQ(library.owner(), std::nullopt);
    EXPECT_EQ(ask(owner, HelperCommand::haltmere_active), resetting);
    EXPECT_EQ(ask(owner, HelperCommand::get_owner), ok);
}

TEST_F(Dispatch, AClaimThatOutlivesItsSessionOwnsNothing) {
    const SessionPtr gone = connect(this_process_in(1));
    gone->close();
    library.claim(*gone);
    EXPECT_EQ(library.owner(), std::nullopt);
}

TEST_F(Dispatch, AnUnidentifiedClientGetsNoRights) {
    const SessionPtr unknown = connect({});
    EXPECT_EQ(ask(unknown, HelperCommand::add_config), error);
    EXPECT_TRUE(log.has("ADD_CONFIG: no user token"));
    EXPECT_EQ(ask(unknown, HelperCommand::enable_tcp_stats), error);
    EXPECT_EQ(claim(unknown), error);
}

// Without a worker to spare, the service still answers what needs none: VERSION, and every refusal at a gate.
TEST_F(Dispatch, AnswersWhatNeedsNoWorkerWithoutOne) {
    PeerAuth signed_service({.signer = Signer(), .install_folder = "C:/elsewhere"});
    Dispatcher without_workers(library, signed_service, 0);
    const SessionPtr stranger = connect(this_process_in(1));
    const SessionPtr accepted = connect(this_process_in(1));
    accepted->peer_verdict = ipc::PeerAuthReason::none;
    const auto answer = [&](const SessionPtr& session, HelperCommand command, size_t size) {
        const auto type = static_cast<uint8_t>(command);
        without_workers.start_request_worker(session, ipc::frame_header_init(ipc::FrameKind::request, type, ok, 1, 0),
                                             ipc::Bytes(size));
        return ipc::HelperStatus{session->output().take()->at(offsetof(ipc::FrameHeader, status))};
    };
    const auto size_of = [](HelperCommand command) { return ipc::request_payload_size(command); };

    EXPECT_EQ(answer(stranger, HelperCommand::version, 0), ok);
    EXPECT_EQ(answer(stranger, HelperCommand::get_owner, 0), unauthorized);
    EXPECT_EQ(answer(stranger, HelperCommand::start_config, size_of(HelperCommand::start_config)), unauthorized);
    EXPECT_EQ(answer(stranger, HelperCommand::version, 3), bad_request);
    EXPECT_FALSE(log.has("cannot start a worker"));

    EXPECT_EQ(answer(accepted, HelperCommand::version, 0), ok);
    EXPECT_EQ(answer(accepted, HelperCommand::get_owner, 0), error);
    EXPECT_TRUE(log.has("cannot start a worker for GET_OWNER: 164"));
    EXPECT_TRUE(accepted->in_flight().register_request({.id = 1})) << "the refused request left no trace";
}

DWORD WINAPI end_at_once(void*) {
    return 0;
}

// As Windows may do when it cannot set a thread up: the thread ends without reaching the worker.
HANDLE start_ended(unsigned(WINAPI*)(void*), void*) {
    return CreateThread(nullptr, 0, end_at_once, nullptr, 0, nullptr);
}

// A worker that Windows ends before it runs is answered ERROR once its end is seen, and gives its place and its
// request back: with one place, every request finds it free again.
TEST_F(Dispatch, AWorkerEndedBeforeItRunsIsAnsweredAndGivesItsPlaceBack) {
    Dispatcher losing(library, auth, 1, 0, start_ended);
    const SessionPtr client = connect(this_process_in(1));
    const auto type = static_cast<uint8_t>(HelperCommand::get_owner);
    for (int request = 0; request < 3; ++request) {
        losing.start_request_worker(client, ipc::frame_header_init(ipc::FrameKind::request, type, ok, 1, 0), {});
        const std::optional<ipc::Bytes> reply = client->output().take();
        ASSERT_TRUE(reply);
        EXPECT_EQ(ipc::HelperStatus{reply->at(offsetof(ipc::FrameHeader, status))}, error);
    }
    EXPECT_TRUE(log.has("session 1: cannot start a worker for GET_OWNER: 155"));
    EXPECT_FALSE(log.has("GET_OWNER: 164")) << "a place was kept by a worker that never ran";
    EXPECT_TRUE(client->in_flight().register_request({.id = 1})) << "the lost request left no trace";
}

// Work that holds threads of Windows' pool, and the pool's queue behind them, until it is let go.
class BusyPool {
public:
    explicit BusyPool(int items) {
        for (int item = 0; item < items; ++item)
            queued_ += QueueUserWorkItem(hold, this, WT_EXECUTELONGFUNCTION) ? 1 : 0;
    }
    ~BusyPool() { let_go(); }

    int queued() const { return queued_; }

    void let_go() {
        done_.set();
        while (ended_ < queued_) Sleep(1);
    }

private:
    static DWORD WINAPI hold(void* argument) {
        auto* const pool = static_cast<BusyPool*>(argument);
        pool->done_.wait(INFINITE);
        ++pool->ended_;
        return 0;
    }

    Event done_;
    int queued_ = 0;
    std::atomic<int> ended_ = 0;
};

// The end of a worker that never ran is not queued behind the pool's work: with the pool busy, each request is
// answered, and finds the one place free again.
TEST_F(Dispatch, AWorkerEndedBeforeItRunsIsAnsweredWhileThePoolIsBusy) {
    constexpr DWORD kPatienceMs = 60'000;
    Dispatcher losing(library, auth, 1, 0, start_ended);
    const SessionPtr client = connect(this_process_in(1));
    constexpr int kPoolWork = 2000;  // more than the pool runs at once, under Wine (500 threads) or Windows
    BusyPool pool(kPoolWork);
    ASSERT_EQ(pool.queued(), kPoolWork);

    std::vector<ipc::HelperStatus> answers;
    std::future<void> asking = std::async(std::launch::async, [&] {
        const auto type = static_cast<uint8_t>(HelperCommand::get_owner);
        for (int request = 0; request < 3; ++request) {
            losing.start_request_worker(client, ipc::frame_header_init(ipc::FrameKind::request, type, ok, 1, 0), {});
            const std::optional<ipc::Bytes> reply = client->output().take();
            if (reply) answers.push_back(ipc::HelperStatus{reply->at(offsetof(ipc::FrameHeader, status))});
        }
    });
    const bool answered = asking.wait_for(std::chrono::milliseconds(kPatienceMs)) == std::future_status::ready;
    pool.let_go();
    asking.get();
    EXPECT_TRUE(answered) << "the answers waited for the pool";
    EXPECT_EQ(answers, std::vector<ipc::HelperStatus>(3, error));
    EXPECT_FALSE(log.has("GET_OWNER: 164")) << "a place was kept by a worker that never ran";
}

TEST(PeerAuthentication, RefusesAProcessThatItCannotTieToTheConnection) {
    PeerAuth auth({.signer = Signer(), .install_folder = "C:/elsewhere"});
    ClientIdentity client = this_process_in(1);
    EXPECT_EQ(auth.verify_peer_process(client), ipc::PeerAuthReason::outside_install_folder);
    client.connected_at = 1;
    EXPECT_EQ(auth.verify_peer_process(client), ipc::PeerAuthReason::process_not_inspectable);
    EXPECT_EQ(auth.verify_peer_process({}), ipc::PeerAuthReason::unidentified_process);
}

// A service that has no identity of its own still tells a client in the wrong folder why.
TEST(PeerAuthentication, NamesTheFolderBeforeTheServicesMissingIdentity) {
    const ClientIdentity client = this_process_in(1);
    EXPECT_EQ(PeerAuth({.install_folder = "C:/elsewhere"}).verify_peer_process(client),
              ipc::PeerAuthReason::outside_install_folder);
    EXPECT_EQ(PeerAuth({.install_folder = lumrel::service_folder()}).verify_peer_process(client),
              ipc::PeerAuthReason::service_has_no_identity);
}

}  // namespace
