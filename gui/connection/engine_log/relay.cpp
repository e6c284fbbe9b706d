#include "gui/connection/engine_log/relay.h"

#include "common/text.h"
#include "gui/connection/clock_watch.h"
#include "gui/connection/engine_log/proxy_loop_watch.h"
#include "gui/connection/engine_log/xray_lines.h"
#include "gui/runtime/logger.h"
#include "gui/runtime/text.h"

namespace {

struct Sign {
    const char* text;
    EngineEvent event;
};

std::vector<Sign> signs_of(ConnectionType type) {
    constexpr Sign kDnsTimeout{"Timeout while contacting DNS servers", EngineEvent::dns_timeout};
    switch (type) {
        case ConnectionType::Sirrow:
            return {kDnsTimeout, {"ERROR: redirector failure", EngineEvent::redirector_failed}};
        case ConnectionType::Shadowsocks: return {kDnsTimeout};
        default:
            return {{"Connection reset, restarting", EngineEvent::connection_reset},
                    {"PUSH: Received control message: ", EngineEvent::options_pushed}};
    }
}

// Relays the complete lines that `wanted` lets through, all of one read in one change of the log.
FileConsumer relay_lines(std::wstring prefix, std::function<bool(std::string_view)> wanted) {
    return [prefix = std::move(prefix), wanted = std::move(wanted)](Bytes& appended) {
        keep_complete_lines(appended);
        std::vector<std::wstring> lines;
        for (const std::string_view line : common::words(common::as_text(appended), "\r\n")) {
            if (!wanted || wanted(line)) lines.push_back(prefix + utf8_to_wstring(line));
        }
        if (!lines.empty()) Logger::instance()->append_and_notify(std::move(lines));
    };
}

FileConsumer relay_xray_lines(const ConnectionOptions& options, std::shared_ptr<ProxyLoopWatch> loop_watch) {
    return relay_lines(L"xray: ", [routing = options.show_routing_decisions, tracing = options.trace_connections,
                                   loop_watch = std::move(loop_watch)](std::string_view line) {
        loop_watch->inspect(line);
        if (is_xray_rejection(line)) note_vpn_rejection();
        return is_xray_line_worth_relaying(line, routing, tracing);
    });
}

}  // namespace

EngineLogRelay::EngineLogRelay(std::wstring path, ConnectionType type, const ConnectionOptions& options,
                               std::shared_ptr<ProxyLoopWatch> loop_watch, const Listener& listener)
    : path_(std::move(path)), type_(type) {
    Logger& logger = *Logger::instance();
    if (type == ConnectionType::Xray) {
        // Xray's writes raise no change notification, and a monitor also polls.
        logger.add_file_monitor(path_, relay_xray_lines(options, std::move(loop_watch)));
        return;
    }

    const auto trigger_for = [&](const Sign& sign) {
        return FileTrigger{sign.text, [listener, event = sign.event](const std::string&, const std::string&) {
                               listener(event);
                               return true;
                           }};
    };
    const std::vector<Sign> signs = signs_of(type);
    const wchar_t* prefix = runs_on_drovel(type) ? L"drovel: " : L"openvpn: ";
    logger.monitor_file_filtered(path_, relay_lines(prefix, nullptr), trigger_for(signs.front()));
    for (const Sign& sign : std::span(signs).subspan(1)) logger.add_trigger(path_, trigger_for(sign));
}

EngineLogRelay::~EngineLogRelay() {
    if (type_ == ConnectionType::Xray) {
        Logger::instance()->remove_file_monitor(path_);
    } else {
        Logger::instance()->stop_monitoring_file(path_);
    }
}
