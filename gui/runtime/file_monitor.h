// Follows one file on a thread of its own, for writers whose appends raise no change notification in time.
#pragma once

#include "gui/runtime/file_tail.h"
#include "gui/runtime/file_watcher.h"

class FileMonitor {
public:
    using Trigger = FileTrigger;

    // Delivers the file's present contents before it returns. Shows an error box when the file cannot be watched.
    FileMonitor(const std::wstring& path, FileConsumer consumer, std::vector<Trigger> triggers);

    const std::wstring& path() const { return tail_.path(); }
    bool has_data() const { return tail_.has_data(); }

private:
    void on_event(FW::Event event);

    FileTail tail_;
    FW::FileWatcher watcher_;  // last, so that its thread has ended before the tail goes
};
