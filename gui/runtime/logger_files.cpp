// The Logger's files: the one it writes and those it follows.
#include <algorithm>
#include <list>
#include <utility>

#include "common/text.h"
#include "gui/runtime/change_watches.h"
#include "gui/runtime/file_io.h"
#include "gui/runtime/file_monitor.h"
#include "gui/runtime/folders.h"
#include "gui/runtime/logger.h"

struct Logger::Monitors {
    explicit Monitors(std::recursive_mutex& log_lock) : watches(log_lock) {}

    ChangeWatches watches;

    // Not the log lock, and not held while a monitor is made or destroyed: a monitor's thread logs.
    std::mutex file_monitors_mutex;
    std::list<FileMonitor> file_monitors;
};

Logger::Logger() : monitors_(std::make_unique<Monitors>(log_lock_)) {}

Logger::~Logger() = default;

// The file holds one run: its first write replaces it. No handle stays open, so others can mail or delete it.
void Logger::write_to_file(const std::string& bytes) {
    const std::wstring path = path_in(get_logs_folder(), L"lumrel.log");
    const auto write = std::exchange(file_started_, true) ? append_bytes_to_file : write_bytes_to_file;
    write(common::as_bytes(bytes), path);
}

void Logger::monitor_file(const std::wstring& path, FileConsumer consumer) {
    monitors_->watches.start(path, std::move(consumer), {});
}

void Logger::monitor_file_filtered(const std::wstring& path, FileConsumer consumer, FileTrigger trigger) {
    monitors_->watches.start(path, std::move(consumer), {std::move(trigger)});
}

void Logger::add_trigger(const std::wstring& path, FileTrigger trigger) {
    monitors_->watches.add_trigger(path, std::move(trigger));
}

void Logger::stop_monitoring_file(const std::wstring& path) {
    monitors_->watches.stop(path);
}

void Logger::stop_monitoring_all() {
    monitors_->watches.stop_all();
}

void Logger::add_file_monitor(const std::wstring& path, FileConsumer consumer, std::vector<FileTrigger> triggers) {
    std::list<FileMonitor> added;
    added.emplace_back(path, std::move(consumer), std::move(triggers));
    const std::lock_guard lock(monitors_->file_monitors_mutex);
    monitors_->file_monitors.splice(monitors_->file_monitors.end(), added);
}

size_t Logger::remove_file_monitor(const std::wstring& path) {
    std::list<FileMonitor> removed;
    const std::lock_guard lock(monitors_->file_monitors_mutex);
    std::list<FileMonitor>& monitors = monitors_->file_monitors;
    for (auto next = monitors.begin(); next != monitors.end();) {
        const auto monitor = next++;
        if (monitor->path() == path) removed.splice(removed.end(), monitors, monitor);
    }
    return removed.size();
}

bool Logger::is_monitoring(const std::wstring& path) {
    {
        const std::lock_guard lock(monitors_->file_monitors_mutex);
        const auto monitor = std::ranges::find(monitors_->file_monitors, path, &FileMonitor::path);
        if (monitor != monitors_->file_monitors.end()) return monitor->has_data();
    }
    return monitors_->watches.has_data(path);
}
