// The real service over one connection kind that has no engine: its file is its name, and it never gets connected.
#include "helper/service/helper_main.h"
#include "helper/service/library/database.h"
#include "helper/service/library/log.h"

namespace {

using namespace lumrel;

bool parse(lumrel_config& config) {
    config.name = config.file_text;
    config_add_remote(config, {"vpn.example", 443});
    config_add_remote(config, {"2001:db8::1", 1194});
    return config_claim_name(config);
}

bool start(lumrel_config& config) {
    config_mark_running(config);
    return true;
}

bool stop(lumrel_config& config) {
    lumrel_log(kOrdinary, "scripted: stopped %s", config.name.c_str());
    config_reset_instance(config);
    return true;
}

bool wait_until_cancelled(lumrel_config& config) {
    lumrel_log(kOrdinary, "scripted: waiting");
    while (!config_is_cancelled(config)) Sleep(10);
    config.flags.clear(config_flag::cancel_requested);
    return false;
}

std::optional<std::string> credentials(lumrel_config& config, size_t) {
    return config.auth_user + config.auth_password;
}

std::optional<outbound_rows> outbound_stats(lumrel_config&) {
    return outbound_rows{{ipc::TextField<64>("Proxy"), ipc::TextField<64>("proxy"), 3, 4}};
}

}  // namespace

int wmain(int count, wchar_t** arguments) {
    const config_ops kind{
        .cancel_start = config_request_cancel,
        .parse_config = parse,
        .get_log = credentials,
        .get_log_file = [](lumrel_config& config, size_t) { return std::optional(config.path); },
        .start = start,
        .stop = stop,
        .get_transferred =
            [](lumrel_config&) {
                return std::optional(ipc::TransferredReply{1, 2});
            },
        .wait_connected = wait_until_cancelled,
    };
    helper::helper_main(count > 1 ? arguments[1] : L"", {.xray = kind, .xray_get_outbound_stats = outbound_stats});
}
