#include "gui/runtime/file_watcher.h"

#include <system_error>
#include <vector>

#include "common/crash_handler.h"
#include "common/file.h"

namespace FW {
namespace {

constexpr DWORD kBufferSize = 32768;
constexpr DWORD kPollMilliseconds = 1000;
constexpr DWORD kChanges = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE |
                           FILE_NOTIFY_CHANGE_CREATION;

common::Handle manual_reset_event() {
    return common::Handle(CreateEventW(nullptr, TRUE, FALSE, nullptr));
}

Event event_for(DWORD action) {
    if (action == FILE_ACTION_ADDED) return Event::added;
    return action == FILE_ACTION_REMOVED ? Event::removed : Event::modified;
}

}  // namespace

FileWatcher::FileWatcher(std::wstring path, Callback callback)
    : path_(std::move(path)),
      parts_(split_path(path_)),
      callback_(std::move(callback)),
      stop_event_(manual_reset_event()) {}

FileWatcher::~FileWatcher() {
    stop();
}

bool FileWatcher::start() {
    const std::lock_guard lock(mutex_);
    if (thread_.joinable()) return true;
    if (parts_.file_name.empty()) return false;

    folder_.reset(CreateFileW(parts_.folder.c_str(), FILE_LIST_DIRECTORY, common::kShareEverything, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr));
    read_event_ = manual_reset_event();
    if (folder_ && read_event_ && ResetEvent(stop_event_.get())) {
        try {
            thread_ = std::thread(&FileWatcher::watch_loop, this);
            return true;
        } catch (const std::system_error&) {
            // No thread: reported like any other failure to start.
        }
    }
    folder_.reset();
    read_event_.reset();
    return false;
}

void FileWatcher::stop() {
    const std::lock_guard lock(mutex_);
    if (thread_.joinable()) {
        SetEvent(stop_event_.get());
        thread_.join();
    }
    folder_.reset();
    read_event_.reset();
}

void FileWatcher::watch_loop() {
    CCrashHandler::install_thread_crash_handlers();
    std::vector<BYTE> buffer(kBufferSize);
    OVERLAPPED read{.hEvent = read_event_.get()};
    Outcome outcome = Outcome::changes_reported;
    while (outcome == Outcome::changes_reported) {
        ResetEvent(read.hEvent);
        if (!ReadDirectoryChangesW(folder_.get(), buffer.data(), kBufferSize, FALSE, kChanges, nullptr, &read,
                                   nullptr) &&
            GetLastError() != ERROR_IO_PENDING) {
            return send(Event::error);
        }
        outcome = await_changes(read, buffer.data());
    }
    if (outcome == Outcome::failed) send(Event::error);

    // Windows may write to the buffer until the read has completed.
    if (!HasOverlappedIoCompleted(&read)) {
        DWORD size = 0;
        CancelIoEx(folder_.get(), &read);
        GetOverlappedResult(folder_.get(), &read, &size, TRUE);
    }
}

FileWatcher::Outcome FileWatcher::await_changes(OVERLAPPED& read, const BYTE* buffer) {
    const HANDLE events[] = {stop_event_.get(), read.hEvent};
    DWORD result = 0;
    while ((result = WaitForMultipleObjects(2, events, FALSE, kPollMilliseconds)) == WAIT_TIMEOUT) {
        send(Event::modified);
    }
    if (result == WAIT_OBJECT_0) return Outcome::stopped;

    DWORD size = 0;
    if (result != WAIT_OBJECT_0 + 1 || !GetOverlappedResult(folder_.get(), &read, &size, FALSE)) return Outcome::failed;
    if (size == 0) {
        send(Event::modified);  // Windows could not keep the details
    } else {
        report_changes(buffer);
    }
    return Outcome::changes_reported;
}

void FileWatcher::report_changes(const BYTE* records) {
    for (;;) {
        const auto& record = *reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(records);
        const std::wstring_view name(record.FileName, record.FileNameLength / sizeof(wchar_t));
        if (name == parts_.file_name) send(event_for(record.Action));
        if (record.NextEntryOffset == 0) return;
        records += record.NextEntryOffset;
    }
}

}  // namespace FW
