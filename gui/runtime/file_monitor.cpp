#include "gui/runtime/file_monitor.h"

#include "gui/runtime/error_report.h"
#include "gui/runtime/logger.h"

FileMonitor::FileMonitor(const std::wstring& path, FileConsumer consumer, std::vector<Trigger> triggers)
    : tail_(path, std::move(consumer), std::move(triggers)),
      watcher_(path, [this](const std::wstring&, FW::Event event) { on_event(event); }) {
    tail_.read_appended();
    if (!watcher_.start()) show_error_box(L"Failed to monitor file %s\n\nCode V34A64", path.c_str());
}

void FileMonitor::on_event(FW::Event event) {
    switch (event) {
        case FW::Event::added:
        case FW::Event::removed: tail_.rewind(); break;
        case FW::Event::modified: tail_.read_appended(); break;
        case FW::Event::error:
            Logger::print(L"Stopped monitoring file %s because an error occurred", path().c_str());
            break;
    }
}
