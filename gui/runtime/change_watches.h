// Follows up to 63 files on one thread, through change notifications on their folders.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "common/handle.h"
#include "gui/runtime/dispatch_group.h"
#include "gui/runtime/file_tail.h"

class ChangeWatches {
public:
    // `lock` guards the watches and is held while their consumers and triggers run.
    explicit ChangeWatches(std::recursive_mutex& lock);
    ~ChangeWatches();

    // Shows an error box when the file cannot be watched.
    void start(const std::wstring& path, FileConsumer consumer, std::vector<FileTrigger> triggers);

    // These act on the first watch of the path.
    void add_trigger(const std::wstring& path, FileTrigger trigger);
    bool has_data(const std::wstring& path);
    void stop(const std::wstring& path);

    void stop_all();

private:
    struct Watch;
    using Watches = std::vector<std::shared_ptr<Watch>>;

    bool add(std::shared_ptr<Watch> watch);
    std::shared_ptr<Watch> find(const std::wstring& path) const;
    void remove(const std::shared_ptr<Watch>& watch);
    Watches snapshot();

    void monitor_loop();
    void handle_file_change(const std::shared_ptr<Watch>& watch);
    bool read_appended(const std::wstring& folder);

    std::recursive_mutex& lock_;
    Watches watches_;  // the loop shares those it waits on, so a stopped watch's handle stays open until it wakes
    std::atomic<bool> stopping_ = false;
    const common::Handle wake_event_;
    const std::shared_ptr<dispatch_group> group_ = make_dispatch_group();
    const std::shared_ptr<dispatch_queue> queue_ = make_dispatch_queue("com.zembric.logger.monitor");
};
