#include "gui/trace/session/session_followers.h"

#include "gui/trace/session/logic/trace_format.h"

namespace trace {

session_followers::session_followers(session_files& files, std::wstring drovel_copy_path,
                                     xray_log_tracker::copy_position position, bool simple_probing)
    : files_(files),
      path_tracer_([&files](const std::string& text) { files.write(text); }, simple_probing),
      xray_log_(position),
      recorder_([&files](const std::string& line) { files.write_line(files.clock() + " " + line); },
                std::move(drovel_copy_path)) {
    xray_log_.set_copy_callback([&files](const std::string& text) { files.write_xray_copy(text); });
}

void session_followers::stop() {
    path_tracer_.stop();
    recorder_.stop(true);
    xray_log_.poll();
    xray_log_.reset();
}

void session_followers::set_path_targets(const path_settings& settings) {
    path_tracer_.set_targets(settings.endpoints, settings.ipv4_source, settings.ipv6_source, settings.interface_name);
}

void session_followers::set_path_watched(const watched_servers& servers) {
    path_tracer_.set_watched(servers.watch_name, servers.watched_server, servers.watched_reason,
                             servers.busiest_server);
}

void session_followers::record(const recorder_config& config) {
    recorder_.start(config, date_and_zone_text(files_.whole_seconds()));
}

void session_followers::follow_xray_log(const std::wstring& path, bool anew) {
    if (anew || path != xray_log_.path() || !xray_log_.is_open()) xray_log_.open(path);
}

std::vector<std::string> session_followers::xray_lines_about(const std::string& destination) const {
    if (!xray_log_.is_open()) return {};
    return xray_log_.lines_about(destination);
}

std::vector<std::string> session_followers::all_xray_lines_about(const std::string& destination) const {
    if (!xray_log_.is_open()) return {};
    return xray_log_.all_lines_about(destination);
}

std::string session_followers::xray_outbound_of(const std::string& destination) const {
    return xray_log_.is_open() ? xray_log_.outbound_of(destination) : "";
}

}  // namespace trace
