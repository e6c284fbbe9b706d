#include "helper/service/dispatch/ownership.h"

#include "helper/service/dispatch/command_rules.h"
#include "helper/service/selftest/selftest.h"

namespace helper {
namespace {

using ipc::HelperCommand;

constexpr Owner kNobody;
constexpr Owner kOwner = OwnerRecord{.logon_session = 1, .pid = 100, .session_number = 7};
constexpr Owner kOwnerWithoutPid = OwnerRecord{.logon_session = 0, .pid = 0, .session_number = 7};

constexpr ClientIdentity kOwnersProcess{.known = true, .logon_session = 1, .pid = 100};
constexpr ClientIdentity kSameUser{.known = true, .logon_session = 1, .pid = 200};
constexpr ClientIdentity kOtherUser{.known = true, .logon_session = 2, .pid = 100};
constexpr ClientIdentity kWithoutPid{.known = true};
constexpr ClientIdentity kUnknown{.known = false, .logon_session = 1, .pid = 100};

void expect_all(SelftestTally& tally, const char* subject, std::initializer_list<bool> cases) {
    size_t number = 0;
    for (const bool passed : cases) tally.expect(passed, "%s case %zu", subject, number++);
}

void check_claims(SelftestTally& tally) {
    expect_all(tally, "gate",
               {gate_allows(kNobody, kSameUser), gate_allows(kNobody, kUnknown), gate_allows(kOwner, kOwnersProcess),
                gate_allows(kOwner, kSameUser), !gate_allows(kOwner, kOtherUser), !gate_allows(kOwner, kUnknown),
                !gate_allows(kOwnerWithoutPid, ClientIdentity())});
    expect_all(tally, "claim",
               {claim_is_new_owner(kNobody, kSameUser), claim_is_new_owner(kNobody, kUnknown),
                !claim_is_new_owner(kOwner, kOwnersProcess), claim_is_new_owner(kOwner, kSameUser),
                claim_is_new_owner(kOwner, kOtherUser), claim_is_new_owner(kOwner, kUnknown),
                claim_is_new_owner(kOwnerWithoutPid, kWithoutPid)});
    expect_all(tally, "claim reset",
               {claim_needs_reset(true, false), !claim_needs_reset(true, true), !claim_needs_reset(false, false),
                !claim_needs_reset(false, true)});
}

void check_losses(SelftestTally& tally) {
    expect_all(tally, "disconnect",
               {owner_disconnect_resets(kOwner, 7), !owner_disconnect_resets(kOwner, 1),
                !owner_disconnect_resets(kNobody, 7), !owner_disconnect_resets(kNobody, 0)});
    expect_all(tally, "logoff",
               {owner_logoff_resets(kOwner, 1), !owner_logoff_resets(kOwner, 7), !owner_logoff_resets(kNobody, 1),
                !owner_logoff_resets(kNobody, 0)});
    size_t number = 0;
    for (const uint32_t event_type : {6, 5, 7, 8, 2, 1, 4}) {
        tally.expect(session_change_is_logoff(event_type) == (event_type == 6), "session change case %zu", number++);
    }
}

void check_tcp_stats(SelftestTally& tally) {
    using enum TcpStatsScope;
    expect_all(
        tally, "tcp stats",
        {tcp_stats_access(1, false, kNobody, kSameUser) == own_session,
         tcp_stats_access(1, true, kOwner, kSameUser) == own_session,
         tcp_stats_access(2, false, kOwner, kOtherUser) == own_session,
         tcp_stats_access(0, true, kNobody, kOtherUser) == engines,
         tcp_stats_access(0, true, kOwner, kSameUser) == engines, tcp_stats_access(0, true, kOwner, kOtherUser) == none,
         tcp_stats_access(0, false, kOwner, kSameUser) == none, tcp_stats_access(2, false, kNobody, kSameUser) == none,
         tcp_stats_access(1, false, kNobody, kUnknown) == none, tcp_stats_access(0, true, kNobody, kUnknown) == none});
}

void check_command_lists(SelftestTally& tally) {
    for (const uint8_t code :
         {3, 4, 7, 9, 10, 11, 12, 14, 18, 19, 20, 21, 22, 23, 24, 25, 28, 30, 31, 33, 35, 37, 38, 39, 40, 42, 44}) {
        tally.expect(command_is_gated(HelperCommand{code}), "command %u should be gated", code);
    }
    for (const uint8_t code : {1, 15, 16, 17, 29, 43, 41, 45, 36, 26, 46, 47, 48}) {
        tally.expect(!command_is_gated(HelperCommand{code}), "command %u should be open", code);
    }
    for (const uint8_t code : {3, 9, 11, 7, 21, 30, 39, 40, 20, 44, 33, 23}) {
        tally.expect(command_dirties_library(HelperCommand{code}), "command %u should dirty the library", code);
    }
    for (const uint8_t code : {31, 14, 18, 1, 45, 15, 28, 36, 26}) {
        tally.expect(!command_dirties_library(HelperCommand{code}), "command %u should not dirty the library", code);
    }
}

void check_peer_auth(SelftestTally& tally) {
    size_t number = 0;
    for (const bool enabled : {true, false}) {
        for (const uint8_t code : {1, 3, 14, 31, 45}) {
            tally.expect(peer_auth_required(enabled, HelperCommand{code}) == (enabled && code != 1),
                         "peer auth case %zu (command %u)", number++, code);
        }
    }
}

void check_lock_classes(SelftestTally& tally) {
    size_t number = 0;
    const auto expect_class = [&](LockClass expected, std::initializer_list<uint8_t> codes) {
        for (const uint8_t code : codes) {
            tally.expect(command_lock_class(HelperCommand{code}) == expected, "lock case %zu (command %u)", number++,
                         code);
        }
    };
    expect_class(LockClass::none, {1, 14, 18, 27, 45, 46});
    expect_class(LockClass::ping, {28});
    expect_class(LockClass::library, {3, 9, 15, 30, 31, 36, 41, 48});
}

}  // namespace

bool ownership_selftest() {
    SelftestTally tally;
    check_claims(tally);
    check_tcp_stats(tally);
    check_command_lists(tally);
    check_peer_auth(tally);
    check_lock_classes(tally);
    check_losses(tally);
    return tally.conclude("ownership");
}

}  // namespace helper
