#include "gui/runtime/change_watches.h"

#include <algorithm>
#include <thread>

#include "gui/runtime/error_report.h"
#include "gui/runtime/folders.h"

namespace {

using ChangeNotification = common::BasicOwner<HANDLE, FindCloseChangeNotification, common::HandleTraits>;

constexpr size_t kMaxWatches = MAXIMUM_WAIT_OBJECTS - 1;  // the wake event takes one place in the wait
constexpr int kAttempts = 4;
constexpr std::chrono::seconds kRetryDelay{1};

ChangeNotification watch_folder(const std::wstring& folder, DWORD& error) {
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        ChangeNotification notification(FindFirstChangeNotificationW(
            folder.c_str(), TRUE, FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_SIZE));
        if (notification) return notification;
        error = GetLastError();
        std::this_thread::sleep_for(kRetryDelay);
    }
    return {};
}

}  // namespace

struct ChangeWatches::Watch {
    ChangeNotification notification;
    std::wstring folder;
    FileTail tail;
};

ChangeWatches::ChangeWatches(std::recursive_mutex& lock)
    : lock_(lock), wake_event_(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {
    group_->dispatch_async(*queue_, [this] { monitor_loop(); });
}

ChangeWatches::~ChangeWatches() {
    stopping_ = true;
    stop_all();
    SetEvent(wake_event_.get());
    group_->wait();
}

void ChangeWatches::start(const std::wstring& path, FileConsumer consumer, std::vector<FileTrigger> triggers) {
    const std::wstring folder = split_path(path).folder;
    if (folder.empty()) return;

    DWORD error = ERROR_SUCCESS;
    if (ChangeNotification notification = watch_folder(folder, error)) {
        std::shared_ptr<Watch> watch(
            new Watch{std::move(notification), folder, {path, std::move(consumer), std::move(triggers)}});
        if (add(std::move(watch))) return;
        error = ERROR_TOO_MANY_OPEN_FILES;
    }
    show_error_box(L"Can't monitor file %s: %d\n\nCode V34A64", path.c_str(), error);
}

void ChangeWatches::add_trigger(const std::wstring& path, FileTrigger trigger) {
    const std::lock_guard lock(lock_);
    if (const auto watch = find(path)) watch->tail.add_trigger(std::move(trigger));
}

bool ChangeWatches::has_data(const std::wstring& path) {
    const std::lock_guard lock(lock_);
    const auto watch = find(path);
    return watch && watch->tail.has_data();
}

void ChangeWatches::stop(const std::wstring& path) {
    const std::lock_guard lock(lock_);
    if (const auto watch = find(path)) remove(watch);
}

void ChangeWatches::stop_all() {
    const std::lock_guard lock(lock_);
    for (const auto& watch : snapshot()) remove(watch);
}

bool ChangeWatches::add(std::shared_ptr<Watch> watch) {
    const std::lock_guard lock(lock_);
    if (watches_.size() >= kMaxWatches) return false;
    watches_.push_back(std::move(watch));
    SetEvent(wake_event_.get());
    return true;
}

std::shared_ptr<ChangeWatches::Watch> ChangeWatches::find(const std::wstring& path) const {
    const auto found = std::ranges::find_if(watches_, [&](const auto& watch) { return watch->tail.path() == path; });
    return found == watches_.end() ? nullptr : *found;
}

void ChangeWatches::remove(const std::shared_ptr<Watch>& watch) {
    watch->tail.stop();
    std::erase(watches_, watch);
    SetEvent(wake_event_.get());
}

ChangeWatches::Watches ChangeWatches::snapshot() {
    const std::lock_guard lock(lock_);
    return watches_;
}

void ChangeWatches::monitor_loop() {
    while (!stopping_) {
        const Watches watches = snapshot();
        std::vector<HANDLE> handles = {wake_event_.get()};
        for (const auto& watch : watches) handles.push_back(watch->notification.get());

        const DWORD index = WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(), FALSE, INFINITE);
        if (index == WAIT_FAILED) {
            std::this_thread::sleep_for(kRetryDelay);
        } else if (index >= 1 && index < handles.size()) {
            handle_file_change(watches[index - 1]);
        }
    }
}

void ChangeWatches::handle_file_change(const std::shared_ptr<Watch>& watch) {
    const std::lock_guard lock(lock_);
    if (watch->tail.is_stopped()) return;

    // Re-armed before reading, so that a write during the reading signals again.
    const bool rearmed = FindNextChangeNotification(watch->notification.get());
    while (read_appended(watch->folder)) continue;
    if (!rearmed) remove(watch);
}

// True when a read position advanced. Consumers may start and stop watches, hence the snapshot.
bool ChangeWatches::read_appended(const std::wstring& folder) {
    bool advanced = false;
    for (const auto& watch : snapshot()) {
        if (watch->folder == folder && watch->tail.read_appended()) advanced = true;
    }
    return advanced;
}
