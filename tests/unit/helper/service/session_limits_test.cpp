#include "helper/service/pipe/session_limits.h"

#include <gtest/gtest.h>

#include "helper/service/dispatch/command_rules.h"

namespace {

using namespace helper;
using namespace std::chrono_literals;

TEST(SessionLimits, ALapseEndsOnlyAStallingOrAQuietStranger) {
    constexpr ReadLimits limits{.first_frame = 30s, .unfinished_frame = 5s, .quiet_stranger = 10s};
    struct Case {
        ReaderFacts facts;
        SessionTime now;
        ReadWait wanted;
    };
    const Case cases[] = {
        // before the first frame, whether the client is a stranger or not
        {{}, 0s, {Lapse::no_request, 30s}},
        {{.unfinished_since = 1s}, 29s, {Lapse::no_request, 1s}},
        {{}, 31s, {Lapse::no_request, 0s}},
        // a stranger has a quiet while from its last frame, and a frame that it has begun must still come in time
        {{.any_frame = true, .last_frame = 2s}, 3s, {Lapse::quiet_stranger, 9s}},
        {{.any_frame = true, .last_frame = 2s}, 13s, {Lapse::quiet_stranger, 0s}},
        {{.any_frame = true, .last_frame = 2s, .unfinished_since = 4s}, 4s, {Lapse::incomplete_frame, 5s}},
        {{.any_frame = true, .last_frame = 2s, .unfinished_since = 9s}, 9s, {Lapse::quiet_stranger, 3s}},
        // an accepted session waits for ever, but not for the rest of a frame
        {{.any_frame = true, .last_frame = 2s, .accepted = true}, 3600s, {Lapse::none, 0s}},
        {{.any_frame = true, .last_frame = 2s, .unfinished_since = 9s, .accepted = true},
         10s,
         {Lapse::incomplete_frame, 4s}},
    };
    for (const Case& test : cases) {
        const ReadWait wait = next_read_wait(test.facts, limits, test.now);
        EXPECT_EQ(wait.lapse, test.wanted.lapse) << &test - cases;
        EXPECT_EQ(wait.timeout, test.wanted.timeout) << &test - cases;
    }
}

TEST(SessionLimits, StrangersGiveUpTheirSlotsTheOldestFirstAndLeaveTheReservedOnesFree) {
    constexpr bool A = true;   // accepted
    constexpr bool S = false;  // a stranger
    using enum Placement::Kind;
    struct Case {
        std::vector<bool> oldest_first;
        bool newcomer_accepted;
        size_t reserved;
        Placement wanted;
    };
    const Case cases[] = {
        // four slots, one of them reserved: strangers take three at most, and then wear out the oldest of theirs
        {{}, S, 1, {free_slot}},
        {{A, S}, S, 1, {free_slot}},
        {{S, A, S, S}, S, 1, {replace, 0}},
        {{A, S, S, S}, S, 1, {replace, 1}},
        {{S, S, S}, S, 1, {replace, 0}},
        {{A, A, A}, S, 1, {free_slot}},
        // an accepted newcomer takes any free slot, else the oldest stranger's, and never an accepted session's
        {{S, S, S}, A, 1, {free_slot}},
        {{A, S, A, S}, A, 1, {replace, 1}},
        {{A, A, A, A}, A, 1, {refuse}},
        {{A, A, A, A}, S, 1, {refuse}},
        // with nothing reserved every slot is for anybody, as on an unsigned service
        {{S, S, S}, S, 0, {free_slot}},
        {{S, S, S, S}, S, 0, {replace, 0}},
        {{A, A, S, A}, S, 0, {replace, 2}},
    };
    for (const Case& test : cases) {
        std::vector<SessionStanding> standings;
        for (const bool accepted : test.oldest_first) standings.push_back({accepted});
        EXPECT_EQ(place_newcomer(standings, test.newcomer_accepted, 4, test.reserved), test.wanted) << &test - cases;
    }
}

TEST(SessionLimits, TheVersionAloneProvesNothingToAnUnsignedService) {
    using ipc::HelperCommand;
    using ipc::PeerAuthReason;
    struct Case {
        bool signed_service;
        PeerAuthReason verdict;
        HelperCommand command;
        bool accepts;
    };
    const Case cases[] = {
        {true, PeerAuthReason::none, HelperCommand::version, true},
        {true, PeerAuthReason::unsigned_image, HelperCommand::version, false},
        {true, PeerAuthReason::unsigned_image, HelperCommand::set_log_path, false},
        {false, PeerAuthReason::none, HelperCommand::version, false},
        {false, PeerAuthReason::none, HelperCommand::get_owner, true},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(request_accepts_session(test.signed_service, test.verdict, test.command), test.accepts)
            << &test - cases;
    }
}

TEST(SessionLimits, OnlyASignedServiceKnowsItsClientsAsTheyConnect) {
    using ipc::PeerAuthReason;
    EXPECT_TRUE(connection_accepts_session(true, PeerAuthReason::none));
    EXPECT_FALSE(connection_accepts_session(true, PeerAuthReason::outside_install_folder));
    EXPECT_FALSE(connection_accepts_session(false, PeerAuthReason::none));
    EXPECT_EQ(slots_kept_for_accepted_clients(true), 4u);
    EXPECT_EQ(slots_kept_for_accepted_clients(false), 0u);
}

}  // namespace
