// The engines log host names that others choose. A line's first letter says whose it is: x(ray), d(rovel) or
// t(un2proxy); any other lets time pass.
#include <algorithm>
#include <cstdlib>

#include "common/text.h"
#include "gui/trace/probes/diagnosis/xray_events.h"
#include "gui/trace/probes/xray_log_history.h"
#include "gui/trace/recording/live_model.h"

namespace {

using namespace trace;

// Each kind of socket, all on local port 1.
void open_sockets(live_model& model) {
    model.set_listeners({{"127.0.0.1", 16005}});
    model.socket_seen(0, {.sample_id = 1, .local_port = 1, .remote_address = "127.0.0.1", .remote_port = 16005});
    model.socket_seen(0, {.sample_id = 2, .local_port = 1, .remote_address = "192.0.2.1", .adapter = "wintun"});
    model.socket_seen(0, {.sample_id = 3, .udp = true, .local_port = 1});
}

void run_passes(live_model& model, double now) {
    model.second_lines(now);
    for (const std::string& line : model.state_lines(now)) {
        if (std::ranges::count(line, '\t') != 14) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    live_model model({.tunnel_adapter = "wintun", .tun_mode = true});
    open_sockets(model);
    xray_log_history history;
    double now = 0;
    for (std::string_view line : common::split(common::as_text({data, size}), '\n')) {
        if (common::consume(line, "x")) {
            model.read_log_line(now, engine::xray, line);
            history.parse_line(line, now);
        } else if (common::consume(line, "d")) {
            model.read_log_line(now, engine::drovel, line);
            is_drovel_noise_line(line);
        } else if (common::consume(line, "t")) {
            model.read_log_line(now, engine::tun2proxy, line);
        } else {
            run_passes(model, now += 400);
        }
    }
    model.final_lines(now);
    history.lines_about("tcp:a:1");
    history.outbound_of("tcp:a:1", "4");
    classify_xray_lines(history.all_lines_about("tcp:a:1"), {0, kSecondsPerDay - 1}, {0, kSecondsPerDay - 1}, 1000);
    return 0;
}
