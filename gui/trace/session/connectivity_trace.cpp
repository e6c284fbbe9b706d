#include "gui/trace/session/connectivity_trace.h"

#include <condition_variable>

#include "gui/runtime/dispatch_queue.h"
#include "gui/runtime/folders.h"
#include "gui/runtime/logger.h"
#include "gui/runtime/notification_center.h"
#include "gui/runtime/product.h"
#include "gui/runtime/text.h"
#include "gui/settings/program_settings.h"
#include "gui/trace/session/session.h"
#include "gui/trace/session/trace_export.h"
#include "gui/trace/session/trace_files.h"

namespace connectivity_trace {
namespace {

using session_pointer = std::shared_ptr<trace::session>;

struct controller_state {
    std::mutex mutex;  // never held while a session ends; guards the next four, and the setting of the atomics
    session_pointer current;
    std::string problem_app;
    trace::xray_log_tracker::copy_position xray_copy_position;
    bool export_job_runs = false;
    std::condition_variable export_job_ended;

    std::atomic<int64_t> started_at = 0;
    std::atomic<bool> exporting = false;  // outlasts the job, until the main queue has heard of its end
    std::atomic<uint64_t> exported_size = 0;

    std::mutex focus_mutex;
    std::optional<std::string> focus;
};

// Never destroyed: the end of the process must not wait for a session's threads.
controller_state& state() {
    static auto* const instance = new controller_state;
    return *instance;
}

void post_trace_change() {
    post_notification(nullptr, kConnectivityTraceChanged);
}

session_pointer current_session() {
    const std::lock_guard lock(state().mutex);
    return state().current;
}

void session_failed(const char* reason) {
    Logger::print(L"Connectivity trace cannot go on: %S", reason);
    stop();
}

// Null, with the error set, when it cannot begin.
session_pointer begin_session(bool simple, std::wstring& error) {
    if (!create_directory_tree(get_trace_folder())) {
        error = L"The trace folder could not be created.";
        return nullptr;
    }
    try {
        const auto session = std::make_shared<trace::session>(trace::session_options{
            .trace_path = trace_file_path(),
            .xray_copy_path = xray_copy_path(),
            .drovel_copy_path = drovel_copy_path(),
            .app_name_and_version = wstring_to_utf8(get_product_title()),
            .xray_copy_position = state().xray_copy_position,
            .simple_probing = simple,
            .on_failure = session_failed,
        });
        return session->begin(error) ? session : nullptr;
    } catch (const std::system_error& failure) {
        error = format_wide(L"The trace's thread could not be started (error %d).", failure.code().value());
        return nullptr;
    }
}

void finish_session(const session_pointer& session) {
    session->end();
    {
        const std::lock_guard lock(state().mutex);
        if (state().current != session) return;  // another caller has finished it
        state().xray_copy_position = session->xray_copy_position();
        state().current.reset();
        state().started_at = 0;
    }
    Logger::print(L"Connectivity trace stopped");
    post_trace_change();
}

bool claim_for_export() {
    const std::lock_guard lock(state().mutex);
    if (state().current || exporting()) return false;
    state().exporting = true;
    state().export_job_runs = true;
    return true;
}

std::wstring run_export(const std::wstring& path) {
    const export_result result = export_job(path, problem_app());
    const std::lock_guard lock(state().mutex);
    if (result.error.empty()) state().exported_size = result.size_left;
    state().export_job_runs = false;
    state().export_job_ended.notify_all();
    return result.error;
}

}  // namespace

bool start(std::wstring& error) {
    attention_focus();  // loaded now, so that the session's thread never reads the settings
    const bool simple = simple_probing();

    std::unique_lock lock(state().mutex);
    if (state().current) return true;
    if (exporting()) {
        error = L"The trace is being exported.";
        return false;
    }
    state().current = begin_session(simple, error);
    if (!state().current) {
        lock.unlock();
        Logger::print(L"Connectivity trace did not start: %s", error.c_str());
        return false;
    }
    state().started_at = std::time(nullptr);
    lock.unlock();

    Logger::print(L"Connectivity trace started%s, writing %s", simple ? L" with simple probing" : L"",
                  trace_file_path().c_str());
    post_trace_change();
    return true;
}

void stop() {
    if (const session_pointer session = current_session())
        dispatch_async(get_global_queue(), [session] { finish_session(session); });
}

void stop_and_wait() {
    if (const session_pointer session = current_session()) finish_session(session);
}

bool clear() {
    const std::wstring path = trace_file_path();
    const uint64_t size = trace_size();
    const bool was_exported = exported();

    std::unique_lock lock(state().mutex);
    if (state().current || exporting()) return false;
    const DWORD error = delete_file(path) ? ERROR_SUCCESS : GetLastError();
    const bool is_gone = error == ERROR_SUCCESS || error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    delete_engine_log_copies();
    if (is_gone) state().exported_size = 0;
    lock.unlock();

    if (is_gone) {
        Logger::print(L"Connectivity trace cleared (%llu bytes, %s)", size,
                      was_exported ? L"exported before" : L"not exported");
    } else {
        Logger::print(L"Connectivity trace not cleared: error code %lu", error);
    }
    post_trace_change();
    return is_gone;
}

void discard() {
    stop_and_wait();
    {
        std::unique_lock lock(state().mutex);
        state().export_job_ended.wait(lock, [] { return !state().export_job_runs; });
        state().exported_size = 0;
    }
    delete_folder_tree(get_trace_folder());
    post_trace_change();
}

void export_to(const std::wstring& path, std::function<void(const std::wstring& error)> done) {
    if (!claim_for_export()) return done(L"Stop the trace before you export it.");
    post_trace_change();
    dispatch_async(get_global_queue(), [path, done = std::move(done)] {
        dispatch_async(get_main_queue(), [done, error = run_export(path)] {
            state().exporting = false;
            post_trace_change();
            done(error);
        });
    });
}

bool running() {
    return started_at() != 0;
}

bool exporting() {
    return state().exporting;
}

int64_t started_at() {
    return state().started_at;
}

bool exported() {
    const uint64_t size = trace_size();
    return size != 0 && size == state().exported_size;
}

std::string attention_focus() {
    const std::lock_guard lock(state().focus_mutex);
    if (!state().focus) state().focus = settings_get_trace_attention_focus();
    return *state().focus;
}

void set_attention_focus(const std::string& focus) {
    settings_set_trace_attention_focus(focus);
    {
        const std::lock_guard lock(state().focus_mutex);
        state().focus = focus;
    }
    const std::wstring shown = focus.empty() ? L"the app with the busiest connections" : utf8_to_wstring(focus);
    Logger::print(L"Connectivity trace attention focus: %s", shown.c_str());
}

bool simple_probing() {
    return settings_get_trace_simple_probing();
}

void set_simple_probing(bool on) {
    settings_set_trace_simple_probing(on);
    Logger::print(L"Connectivity trace simple probing: %s", on ? L"on" : L"off");
}

std::string problem_app() {
    const std::lock_guard lock(state().mutex);
    return state().problem_app;
}

void set_problem_app(const std::string& app) {
    const std::lock_guard lock(state().mutex);
    state().problem_app = app;
}

}  // namespace connectivity_trace
