#include "helper/engines/engine.h"

#include <algorithm>

#include "helper/engines/error.h"
#include "helper/engines/leftovers.h"
#include "helper/service/library/database.h"
#include "helper/service/library/library.h"
#include "helper/service/library/log.h"

namespace lumrel {
namespace {

constexpr size_t kLargestSecret = size_t{1024} * 1024;
constexpr size_t kLogWithFailure = 3000;

engine& engine_of(lumrel_config& config) {
    return static_cast<engine&>(*config.state);
}

// The engines share their ports, the system proxy and the record of the routes.
bool an_engine_is_running() {
    return std::ranges::any_of(all_configs(), [](const config_ptr& config) {
        return config->kind != ConnectionKind::dns && config_is_running(*config);
    });
}

void note_failure(lumrel_config& config, const std::string& reason) {
    lumrel_log(kOrdinary, "Connection '%s' failed: %s", config.name.c_str(), reason.c_str());
    config.failure_text = reason + "\n" + engine_of(config).recent_log(kLogWithFailure);
}

bool terminate(lumrel_config& config) {
    engine_of(config).terminate();
    return true;
}

bool start(lumrel_config& config) {
    if (an_engine_is_running()) {
        note_failure(config, "A connection is already running");
        return false;
    }
    try {
        config.failure_text.clear();
        config.bytes_in = config.bytes_out = 0;
        give_up_if_cancelled(config);
        clear_the_way();
        engine_of(config).start();
        give_up_if_cancelled(config);
        config_mark_running(config);
        return true;
    } catch (const std::exception& error) {
        note_failure(config, error.what());
        terminate(config);
        config_reset_instance(config);
        return false;
    }
}

bool wait_connected(lumrel_config& config) {
    if (!config_is_running(config)) return false;
    try {
        give_up_if_cancelled(config);
        engine_of(config).wait_connected();
        return true;
    } catch (const std::exception& error) {
        note_failure(config, error.what());
        return false;
    }
}

bool stop(lumrel_config& config) {
    if (!config_is_running(config)) return false;
    config.flags.clear(config_flag::running);
    terminate(config);
    config_reset_instance(config);
    return true;
}

std::optional<ipc::TransferredReply> get_transferred(lumrel_config& config) {
    if (!config_engine_alive(config)) return std::nullopt;
    engine_of(config).update_counters();
    return ipc::TransferredReply{config.bytes_in, config.bytes_out};
}

std::optional<std::string> if_it_fits(std::string text, size_t max_length) {
    if (text.size() > max_length) return std::nullopt;
    return text;
}

}  // namespace

std::string engine::recent_log(size_t max_length) const {
    const std::string output = process_.recent_output(max_length / 3);
    return output + files_.recent_logs(max_length - output.size());
}

void engine::clear_instance() {
    process_.forget();
    files_.release();
}

secret_reader engine::secrets() const {
    return [this](const std::string& file_name) {
        auto bytes = lumrel_read_file(tmp_path(config_.name + "/" + file_name), config_.caller, kLargestSecret);
        if (!bytes) give_up("Failed to read the secret '%s'", file_name.c_str());
        return std::move(*bytes);
    };
}

bool parse_connection_file(lumrel_config& config, const std::function<void(property_lines)>& read_properties) {
    try {
        read_properties(read_connection_file(config, config.file_text));
    } catch (const engine_error& error) {
        const char* path = config.path.c_str();
        if (error.line > 0) lumrel_log(kOrdinary, "Error on line %d of configuration file '%s'", error.line, path);
        lumrel_log_line(kOrdinary, error.what());
        lumrel_log(kOrdinary, "Configuration file '%s' contains invalid directives", path);
        return false;
    }
    return config_claim_name(config);
}

bool parse_with_engine(lumrel_config& config, std::unique_ptr<engine> made) {
    config.state = std::move(made);
    return parse_connection_file(config, [&config](property_lines lines) { engine_of(config).read_properties(lines); });
}

config_ops engine_config_ops(config_ops::attempt parse_config) {
    return {
        .cancel_start = config_request_cancel,
        .clear_instance =
            [](lumrel_config& config) {
                if (config.state) engine_of(config).clear_instance();  // a router's instance has parsed no file
            },
        .parse_config = parse_config,
        .fetch_listening_address =
            [](lumrel_config& config, size_t max_length) {
                return if_it_fits(engine_of(config).listening_addresses(), max_length);
            },
        .get_log = [](lumrel_config& config,
                      size_t max_length) { return std::optional(engine_of(config).recent_log(max_length)); },
        .get_log_file = [](lumrel_config& config,
                           size_t max_length) { return if_it_fits(engine_of(config).files().log_path(), max_length); },
        .start = start,
        .stop = stop,
        .terminate = terminate,
        .get_transferred = get_transferred,
        .wait_connected = wait_connected,
    };
}

}  // namespace lumrel
