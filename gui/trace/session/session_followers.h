// A session's real path tracer, recorder and follower of Xray's log, all writing into its files.
#pragma once

#include "gui/trace/probes/path/path_tracer.h"
#include "gui/trace/probes/xray_log_tracker.h"
#include "gui/trace/recording/recorder.h"
#include "gui/trace/session/logic/session_world.h"
#include "gui/trace/session/session_files.h"

namespace trace {

class session_followers final : public follower_control {
public:
    session_followers(session_files& files, std::wstring drovel_copy_path, xray_log_tracker::copy_position position,
                      bool simple_probing);

    // Throws std::system_error when a thread cannot start.
    void start() { path_tracer_.start(); }
    // Lets each write its last lines.
    void stop();

    void append_to_drovel_copy(const std::string& text) { recorder_.append(text); }
    xray_log_tracker::copy_position xray_copy_position() const { return xray_log_.position(); }

    void set_path_targets(const path_settings& settings) override;
    void set_path_watched(const watched_servers& servers) override;
    std::vector<std::string> path_lines() const override { return path_tracer_.recent_path_lines(); }
    std::map<int, std::string> hop_addresses() const override { return path_tracer_.hop_addresses(); }

    void record(const recorder_config& config) override;
    recorder_lines take_recorder_lines() override { return recorder_.take_lines(); }

    void follow_xray_log(const std::wstring& path, bool anew) override;
    void poll_xray_log() override { xray_log_.poll(); }
    std::vector<std::string> xray_lines_about(const std::string& destination) const override;
    std::vector<std::string> all_xray_lines_about(const std::string& destination) const override;
    std::string xray_outbound_of(const std::string& destination) const override;

private:
    session_files& files_;
    path_tracer path_tracer_;
    xray_log_tracker xray_log_;
    recorder recorder_;
};

}  // namespace trace
