// The Logger's lines. What it does with files is in logger_files.cpp.
#include "gui/runtime/logger.h"

#include "gui/runtime/notification_center.h"
#include "gui/runtime/text.h"

namespace {

std::atomic<Logger*> process_logger;

std::string time_stamp(TimeValue time) {
    return format_time(time, true, ' ', false) + ' ';
}

}  // namespace

Logger* Logger::instance() {
    return process_logger;
}

void Logger::set_instance(Logger* logger) {
    process_logger = logger;
}

void Logger::print(const wchar_t* format, ...) {
    Logger* logger = instance();
    if (!logger || !format) return;
    va_list arguments;
    va_start(arguments, format);
    std::wstring line = vformat_wide(format, arguments);
    va_end(arguments);
    logger->append_and_notify({std::move(line)});
}

void Logger::append_and_notify(std::vector<std::wstring> lines) {
    if (lines.empty()) return;
    append_lines(std::move(lines));
    post_notification(this, kLoggerUpdate);
}

void Logger::append_lines(std::vector<std::wstring> lines) {
    constexpr size_t kUsualBytes = 8192;
    const std::lock_guard lock(log_lock_);
    const TimeValue now = current_time_value();
    const std::string stamp = time_stamp(now);

    std::string bytes;
    bytes.reserve(kUsualBytes);
    for (std::wstring& line : lines) {
        if (line.empty()) continue;
        bytes.append(stamp).append(wstring_to_utf8(line)).append("\r\n");
        if (ring_.size() == kRingLimit) ring_.pop_front();
        ring_.push_back({now, std::move(line)});
    }
    if (file_logging_) write_to_file(bytes);
    copied_ = false;
}

void Logger::clear_lines() {
    {
        const std::lock_guard lock(log_lock_);
        ring_.clear();
        copied_ = false;
    }
    post_notification(this, kLoggerUpdate);
}

std::wstring Logger::copy_log_text() {
    const std::lock_guard lock(log_lock_);
    std::wstring text;
    for (const LogItem& item : ring_) {
        text.append(utf8_to_wstring(time_stamp(item.time))).append(item.text).append(L"\r\n");
    }
    copied_ = true;
    return text;
}

void Logger::enable_file_logging() {
    const std::lock_guard lock(log_lock_);
    file_logging_ = true;
}

void Logger::disable_file_logging() {
    const std::lock_guard lock(log_lock_);
    file_logging_ = false;
}
