// The two files that a session writes: the trace, and the copy of Xray's log.
#pragma once

#include <mutex>

#include "common/handle.h"
#include "gui/trace/session/logic/trace_writer.h"

namespace trace {

// Failed writes, and those after `close`, are dropped.
class session_files final : public trace_writer {
public:
    // Both are appended to. False when the trace cannot be opened; GetLastError tells why.
    bool open(const std::wstring& trace_path, const std::wstring& xray_copy_path);
    // Ends the trace, and the copy when anything was copied, with this line.
    void close(const std::string& last_line);

    double now() const override;
    std::string clock() const override;
    void write(const std::string& text) override;  // for any thread

    void write_xray_copy(const std::string& text);

private:
    std::mutex mutex_;
    common::Handle trace_;
    common::Handle xray_copy_;  // the run thread's alone
    bool banner_written_ = false;
};

}  // namespace trace
