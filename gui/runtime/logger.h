// The GUI's one log: the newest lines in memory, all lines in lumrel.log, and the relay of other programs' logs.
#pragma once

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "gui/runtime/api_log_delegate.h"
#include "gui/runtime/file_tail.h"
#include "gui/runtime/time_text.h"

struct LogItem {
    TimeValue time;
    std::wstring text;
};

// Any thread may call anything. Every change of the lines posts kLoggerUpdate, possibly with the log lock held.
class Logger : public APIServerLogDelegate {
public:
    static constexpr size_t kRingLimit = 500;

    Logger();
    ~Logger() override;

    // The process-wide log. Null until start-up sets it, and throughout the command modes.
    static Logger* instance();
    static void set_instance(Logger* logger);

    // One line for the process-wide log, if there is one. %s takes wide text and %S narrow text.
    static void print(const wchar_t* format, ...);

    void append_and_notify(std::vector<std::wstring> lines);
    void clear_lines();
    std::wstring copy_log_text();
    bool has_new_lines() const { return !copied_; }  // since the last copy_log_text

    void enable_file_logging();
    void disable_file_logging();

    // Watches that share one thread. Their consumers and triggers run under the log lock: they may log, but must
    // not wait for a thread that logs. Starting blocks for up to 4 s while the file's folder cannot be watched.
    void monitor_file(const std::wstring& path, FileConsumer consumer);
    void monitor_file_filtered(const std::wstring& path, FileConsumer consumer, FileTrigger trigger);
    void add_trigger(const std::wstring& path, FileTrigger trigger);
    void stop_monitoring_file(const std::wstring& path);  // no call of that watch follows
    void stop_monitoring_all();

    // Monitors with a thread each, which also poll every second. Their consumers and triggers run without the log
    // lock. Removing one joins its thread, so its own callbacks must not do that.
    void add_file_monitor(const std::wstring& path, FileConsumer consumer, std::vector<FileTrigger> triggers = {});
    size_t remove_file_monitor(const std::wstring& path);

    // True when a watch or monitor of the path has delivered data.
    bool is_monitoring(const std::wstring& path);

private:
    struct Monitors;

    void append_lines(std::vector<std::wstring> lines);
    void write_to_file(const std::string& bytes);

    std::recursive_mutex log_lock_;
    std::deque<LogItem> ring_;
    std::atomic<bool> copied_ = false;
    bool file_logging_ = true;
    bool file_started_ = false;
    std::unique_ptr<Monitors> monitors_;
};
