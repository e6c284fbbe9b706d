// Follows Xray's log for the trace session: copies its new lines and can be asked what it said about a connection.
#pragma once

#include <functional>
#include <string>

#include "gui/trace/probes/log_file.h"
#include "gui/trace/probes/xray_log_history.h"

namespace trace {

class xray_log_tracker : private xray_log_history {
public:
    // How far a log has been copied. It is carried from one trace to the next, so that no line is copied twice.
    struct copy_position {
        file_identity file;
        uint64_t copied_to = 0;
    };

    using copy_callback = std::function<void(const std::string& text)>;

    xray_log_tracker() = default;
    explicit xray_log_tracker(copy_position position) : position_(position) {}

    void set_copy_callback(copy_callback copy) { copy_ = std::move(copy); }
    copy_position position() const { return position_; }

    // Starts over on this log and reads its tail. An empty path closes the tracker.
    void open(std::wstring path);

    // Closes the file and forgets its lines; the next poll opens it again.
    void reset();

    void poll();
    bool is_open() const { return file_.is_open(); }
    const std::wstring& path() const { return path_; }

    using xray_log_history::all_lines_about;
    using xray_log_history::lines_about;
    using xray_log_history::outbound_of;
    using xray_log_history::session_id_for;

private:
    void read_tail();
    void read_up_to(uint64_t end);

    copy_callback copy_;
    copy_position position_;
    std::wstring path_;
    log_file file_{kLongestLine};
};

}  // namespace trace
