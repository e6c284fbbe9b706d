// Reports the changes of one file from a thread of its own.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "common/handle.h"
#include "gui/runtime/folders.h"

namespace FW {

enum class Event {
    added = 0,
    removed = 1,
    modified = 2,  // any other change; also after each second without news
    error = 3,     // the thread ends after this
};

class FileWatcher {
public:
    // Runs on the watcher's thread, and must neither stop nor destroy the watcher.
    using Callback = std::function<void(const std::wstring& path, Event event)>;

    FileWatcher(std::wstring path, Callback callback);
    ~FileWatcher();

    // True when the thread runs afterwards. After an error event it counts as running until it is stopped.
    bool start();
    void stop();

private:
    enum class Outcome { changes_reported, stopped, failed };

    void watch_loop();
    Outcome await_changes(OVERLAPPED& read, const BYTE* buffer);
    void report_changes(const BYTE* records);
    void send(Event event) { callback_(path_, event); }

    const std::wstring path_;
    const PathParts parts_;
    const Callback callback_;
    const common::Handle stop_event_;
    common::Handle folder_;
    common::Handle read_event_;
    std::thread thread_;
    std::mutex mutex_;
};

}  // namespace FW
