// HelperApp: the one path of every command, with its time budget, library resets, failures and refusals.
#include <algorithm>

#include "gui/helperclient/command_info.h"
#include "gui/helperclient/helper_app.h"
#include "gui/helperclient/helper_connection.h"
#include "gui/runtime/error_report.h"
#include "gui/runtime/logger.h"
#include "gui/runtime/notification_center.h"
#include "gui/runtime/product.h"

using ipc::HelperStatus;
using ipc::PeerAuthReason;
using std::chrono::milliseconds;

namespace {

constexpr milliseconds kQuitCheckInterval{1000};
constexpr char kInUseCode[] = "V34A24";
constexpr char kRefusedCode[] = "V34A28";

// With less time than this a second try would only time out.
milliseconds least_time_for_resend(const HelperCommandInfo& info) {
    return std::max(info.timeout / 10, milliseconds(1000));
}

// Counts a command of the program's own that holds the helper's library for as long as it is under way.
class LibraryHold {
public:
    LibraryHold(std::atomic<uint32_t>& count, bool holds) : count_(holds ? &count : nullptr) {
        if (count_) ++*count_;
    }
    ~LibraryHold() {
        if (count_) --*count_;
    }
    LibraryHold(const LibraryHold&) = delete;
    LibraryHold& operator=(const LibraryHold&) = delete;

private:
    std::atomic<uint32_t>* const count_;
};

const char* refusal_reason_name(PeerAuthReason reason) {
    switch (reason) {
        case PeerAuthReason::none: return "no reason given";
        case PeerAuthReason::image_path_unreadable: return "the helper cannot read this application's image path";
        case PeerAuthReason::outside_install_folder:
            return "this application is outside the helper's install directory";
        case PeerAuthReason::service_has_no_identity: return "the helper could not establish its own identity";
        case PeerAuthReason::unsigned_image: return "this application is unsigned or its signature does not validate";
        case PeerAuthReason::other_certificate:
            return "this application is signed with another certificate than the helper";
        case PeerAuthReason::unidentified_process: return "the helper could not identify the connecting process";
        case PeerAuthReason::process_not_inspectable: return "the helper cannot open or inspect the connecting process";
    }
    return "unknown reason";
}

}  // namespace

TransactResult HelperApp::request(ipc::HelperCommand command, ipc::ByteView payload, bool initialize_first) {
    const auto current = initialize_first ? initialized_connection() : connection();
    if (!current) return {TransactOutcome::not_connected};

    const HelperCommandInfo info = command_info(command);
    TransactResult result;
    {
        const LibraryHold hold(library_commands_, info.holds_library);
        result = transact_through_resets(*current, command, info, payload);
    }
    if (!result.replied()) {
        report_failure(info, result.outcome);
    } else if (!result.ok()) {
        check_reply_status(result);
    } else if (!ipc::reply_payload_valid(command, result.payload.size())) {
        Logger::print(L"%S: reply payload of %u bytes is not valid", info.name,
                      static_cast<unsigned>(result.payload.size()));
        result.outcome = TransactOutcome::protocol_error;
    }
    return result;
}

std::shared_ptr<HelperConnection> HelperApp::initialized_connection() {
    const uint32_t shutdowns = shutdowns_;
    const std::lock_guard lock(initialization_mutex_);
    // The program let go of the helper while this waited, perhaps for a claim that the helper left unanswered; that
    // is no time to claim it anew.
    if (shutdowns != shutdowns_ && !(initialized_ && is_connected())) return nullptr;
    return initialize() ? connection() : nullptr;
}

TransactResult HelperApp::transact_through_resets(HelperConnection& connection, ipc::HelperCommand command,
                                                  const HelperCommandInfo& info, ipc::ByteView payload) {
    const Clock::time_point deadline = hooks_.now() + info.timeout;
    for (bool first_try = true;; first_try = false) {
        const uint32_t count_before = reset_count();  // the reset may end before its refusal is read
        TransactResult result = connection.transact(command, payload, time_left(deadline), info.cancel_on_timeout);
        if (!result.replied(HelperStatus::resetting) || !info.wait_through_reset) return result;

        if (first_try) {
            Logger::print(L"%S: VPN helper is resetting its library; waiting up to %u s", info.name,
                          info.timeout_seconds());
        }
        if (!wait_for_reset_end(count_before, deadline, connection)) {
            if (time_left(deadline) == milliseconds::zero()) {
                Logger::print(L"%S: VPN helper was still resetting after %u s", info.name, info.timeout_seconds());
            }
            return result;
        }
        if (const milliseconds left = time_left(deadline); left < least_time_for_resend(info)) {
            Logger::print(L"%S: VPN helper finished resetting with only %u ms of the %u s budget left; not sent again",
                          info.name, static_cast<unsigned>(left.count()), info.timeout_seconds());
            return result;
        }
    }
}

milliseconds HelperApp::time_left(Clock::time_point deadline) const {
    return std::max(std::chrono::ceil<milliseconds>(deadline - hooks_.now()), milliseconds::zero());
}

// True when a reset has ended since `count_before` was taken and the connection is still open.
bool HelperApp::wait_for_reset_end(uint32_t count_before, Clock::time_point deadline,
                                   const HelperConnection& connection) {
    std::unique_lock lock(reset_mutex_);
    while (reset_count_ == count_before) {
        const milliseconds left = time_left(deadline);
        if (application_quitting || !connection.is_open() || left == milliseconds::zero()) return false;
        reset_ended_.wait_for(lock, std::min(left, kQuitCheckInterval));
    }
    return connection.is_open();
}

void HelperApp::signal_reset_end() {
    const std::lock_guard lock(reset_mutex_);
    ++reset_count_;
    reset_ended_.notify_all();
}

uint32_t HelperApp::reset_count() {
    const std::lock_guard lock(reset_mutex_);
    return reset_count_;
}

void HelperApp::report_failure(const HelperCommandInfo& info, TransactOutcome outcome) const {
    switch (outcome) {
        case TransactOutcome::disconnected:
        case TransactOutcome::protocol_error:
            Logger::print(L"%S: connection to the VPN helper lost (%S)", info.name, transact_result_name(outcome));
            break;
        case TransactOutcome::timeout:
            Logger::print(L"%S: no reply from the VPN helper within %u s%s", info.name, info.timeout_seconds(),
                          info.cancel_on_timeout ? L" (cancel sent)" : L"");
            if (hooks_.on_command_timeout) hooks_.on_command_timeout();
            break;
        case TransactOutcome::payload_too_large: Logger::print(L"%S: request too large", info.name); break;
        default: break;
    }
}

void HelperApp::check_reply_status(const TransactResult& result) {
    if (result.status == HelperStatus::busy) {
        report_in_use_by_other_user();
    } else if (result.status == HelperStatus::unauthorized) {
        report_refusal(ipc::decode_payload<PeerAuthReason>(result.payload).value_or(PeerAuthReason::none));
    }
}

// Tells the user once for each time that another user takes the helper; true when it did so now.
bool HelperApp::report_in_use_by_other_user() {
    if (in_use_by_other_user_.exchange(true)) return false;
    Logger::print(L"[%S] VPN helper is in use by another user on this computer", kInUseCode);
    DisplayError::DisplayTitle(L"VPN in use",
                               L"The VPN is in use by another user on this computer. "
                               L"Ask them to disconnect first, then try again.\n\nCode %S",
                               kInUseCode);
    return true;
}

void HelperApp::withdraw_in_use_by_other_user() {
    if (!in_use_by_other_user_.exchange(false)) return;
    Logger::print(L"VPN helper is no longer in use by another user");
    post_notification(this, kHelperStateChanged);
}

void HelperApp::report_refusal(PeerAuthReason reason) {
    if (noted_refusal_.exchange(true)) return;
    Logger::print(L"[%S] VPN helper refused this application as an unauthorized client: %S", kRefusedCode,
                  refusal_reason_name(reason));
}
