#include "gui/connection/clock_watch.h"

#include <mutex>
#include <set>

#include "common/utf.h"
#include "common/win32.h"
#include "gui/runtime/clock_check.h"
#include "gui/runtime/logger.h"
#include "gui/runtime/notification_center.h"
#include "gui/runtime/time_text.h"

namespace {

// Nothing is logged or posted under its lock.
struct Watch {
    std::mutex mutex;
    ClockCheck check;
    std::set<std::string> hosts_with_invalid_certificates;
    std::string sample_host;
};

Watch& watch() {
    static auto* const instance = new Watch;
    return *instance;
}

ClockReading now() {
    return {current_time_value() / (kTimeValuesPerSecond / 1000), static_cast<int64_t>(GetTickCount64())};
}

ClockEvaluation evaluate() {
    const std::lock_guard lock(watch().mutex);
    return clock_check_evaluate(watch().check, now());
}

void report_wrong_clock(const ClockEvaluation& evaluation, const std::string& host) {
    if (evaluation.have_time) {
        Logger::print(L"Clock: the clock of this computer is %S %s the time of %s (V34A46)",
                      format_duration(std::chrono::milliseconds(evaluation.offset_ms)).c_str(),
                      evaluation.offset_ms < 0 ? L"behind" : L"ahead of", common::to_wide(host).c_str());
    } else {
        Logger::print(L"Clock: the date and time of this computer seem to be wrong (V34A46)");
    }
    post_notification(nullptr, kClockWrong);
}

void judge_clock() {
    std::unique_lock lock(watch().mutex);
    ClockEvaluation evaluation;
    const bool was_wrong = watch().check.reported_wrong;
    const bool turned_wrong = clock_check_update(watch().check, now(), &evaluation);
    const std::string host = watch().sample_host;
    lock.unlock();

    if (turned_wrong) report_wrong_clock(evaluation, host);
    if (was_wrong && evaluation.verdict == ClockVerdict::correct) Logger::print(L"Clock: the clock is right again");
}

}  // namespace

void note_server_date(const std::string& date, const std::string& host, int64_t wall_ms, uint64_t ticks_ms) {
    const auto server_seconds = parse_http_date(date);
    if (!server_seconds) return;
    {
        const std::lock_guard lock(watch().mutex);
        clock_check_set_server_time(watch().check, *server_seconds, {wall_ms, static_cast<int64_t>(ticks_ms)});
        watch().hosts_with_invalid_certificates.clear();
        watch().sample_host = host;
    }
    judge_clock();
}

void note_certificate_clock_failure(const std::string& host) {
    {
        const std::lock_guard lock(watch().mutex);
        if (!watch().hosts_with_invalid_certificates.insert(host).second) return;
        clock_check_note_certificate_failure(watch().check);
    }
    Logger::print(L"Clock: the certificate of %s is not valid at the time of this computer",
                  common::to_wide(host).c_str());
    judge_clock();
}

void note_vpn_rejection() {
    {
        const std::lock_guard lock(watch().mutex);
        if (!clock_check_note_rejection(watch().check, now().ticks_ms)) return;
    }
    const wchar_t* reason = L"check the date and time of this computer";
    const ClockVerdict verdict = evaluate().verdict;
    if (verdict == ClockVerdict::correct) reason = L"the clock of this computer is not the reason";
    if (verdict == ClockVerdict::wrong) reason = L"the wrong clock of this computer is the likely reason (V34A46)";
    Logger::print(L"Clock: the VPN servers reject many connections; %s", reason);
    judge_clock();
}

void handle_system_time_change() {
    Logger::print(L"Clock: the system clock changed");
    judge_clock();
}

bool clock_offset_ms(int64_t& offset) {
    const ClockEvaluation evaluation = evaluate();
    if (evaluation.have_time) offset = evaluation.offset_ms;
    return evaluation.have_time;
}
