#include "gui/trace/session/session_files.h"

#include <utility>

#include "gui/runtime/shared_file.h"
#include "gui/trace/probes/clocks.h"
#include "gui/trace/session/logic/trace_format.h"

namespace trace {

bool session_files::open(const std::wstring& trace_path, const std::wstring& xray_copy_path) {
    trace_ = open_file_shared(trace_path, FILE_APPEND_DATA, OPEN_ALWAYS);
    if (!trace_) return false;
    xray_copy_ = open_file_shared(xray_copy_path, FILE_APPEND_DATA, OPEN_ALWAYS);
    return true;
}

void session_files::close(const std::string& last_line) {
    if (banner_written_) write_xray_copy(last_line);
    xray_copy_.reset();

    write(last_line);
    const std::lock_guard lock(mutex_);
    trace_.reset();
}

double session_files::now() const {
    return now_seconds();
}

std::string session_files::clock() const {
    return clock_text();
}

void session_files::write(const std::string& text) {
    const std::lock_guard lock(mutex_);
    if (trace_) common::write_all(trace_.get(), text);
}

void session_files::write_xray_copy(const std::string& text) {
    if (!xray_copy_ || text.empty()) return;
    if (!std::exchange(banner_written_, true)) common::write_all(xray_copy_.get(), start_line(whole_seconds()));
    common::write_all(xray_copy_.get(), text);
}

}  // namespace trace
