#include "helper/engines/drovel/drovel_kinds.h"

#include "common/file.h"
#include "common/scope_exit.h"
#include "common/utf.h"
#include "helper/engines/drovel/configuration.h"
#include "helper/engines/drovel/control.h"
#include "helper/engines/error.h"
#include "helper/engines/file/values.h"
#include "helper/engines/proxy_engine.h"
#include "helper/engines/run_program.h"
#include "helper/service/library/library.h"
#include "helper/service/library/pid_files.h"
#include "helper/service/library/system.h"

namespace lumrel {
namespace {

class drovel_engine : public proxy_engine {
public:
    drovel_engine(lumrel_config& config, const drovel_protocol& protocol)
        : proxy_engine(config, {.socks = kDrovelProxyPort, .http = kDrovelProxyPort}), protocol_(protocol) {}

    void read_properties(property_lines lines) override {
        upstreams_ = read_drovel_properties(config_, protocol_, lines);
    }

    void update_counters() override {
        if (const auto counts = drovel_get_transferred()) {
            config_.bytes_in = counts->bytes_in;
            config_.bytes_out = counts->bytes_out;
        }
    }

private:
    std::vector<std::string> server_hosts() const override {
        std::vector<std::string> hosts;
        hosts.reserve(upstreams_.size());
        for (const upstream& remote : upstreams_) hosts.push_back(remote.server.host);
        return hosts;
    }

    launch_plan prepare(const resolved_hosts& servers, const uplink* /*way_out*/) override {
        if (programs().drovel.empty()) give_up("The path of drovel is not known");
        if (!config_.flags.has(config_flag::ignore_hosts_file)) {
            read_hosts_file(config_,
                            common::read_file(common::to_wide(system_path("drivers\\etc\\hosts"))).value_or(""));
        }
        std::string text = drovel_configuration(config_, protocol_, upstreams_by_address(servers));
        const common::ScopeExit forget_credentials([&text] { wipe(text); });

        launch_plan plan = {
            .command = {programs().drovel, drovel_verbosity(config_)},
            .ports = {kDrovelControlPort, kDrovelProxyPort},
            .pac_url = "http://" + host_port_text(kLoopback, kDrovelControlPort) + "/" + std::string(kPacFile),
        };
        const auto add_option = [&plan](const char* option, const std::string& value) {
            plan.command.insert(plan.command.end(), {option, value});
        };
        add_option("-c", files_.add_input(protocol_.file_name, text));
        add_option("-l", files_.add_log(kDrovelLog));
        add_option("-p", files_.add_pid_file(config_pid_file_path(config_).value_or("")));
        add_option("-w", files_.add_public_folder(kWebFolder, kPacFile, drovel_pac_script(protocol_)));
        add_option("-d", plan.command.back());  // a working folder in which the user can plant no DLL
        if (config_.flags.has(config_flag::allow_external)) plan.command.emplace_back("-e");
        return plan;
    }

    bool ask_to_stop() override { return drovel_request_termination(); }

    // drovel gets the very addresses that have host routes, and never needs a name server to start.
    std::vector<upstream> upstreams_by_address(const resolved_hosts& servers) const {
        std::vector<upstream> completed;
        for (upstream remote : upstreams_) {
            if (remote.table.empty()) {
                remote.user = config_.auth_user;
                remote.password = config_.auth_password;
            }
            complete_options(remote, config_, secrets());
            for (const common::IpAddress& address : servers.at(remote.server.host)) {
                completed.emplace_back(remote).server.host = address.text();
            }
        }
        if (completed.empty() || !completed.front().table.empty()) give_up("None of the servers has a usable address");
        return completed;
    }

    const drovel_protocol& protocol_;
    std::vector<upstream> upstreams_;
};

template <const drovel_protocol& Protocol>
bool parse_config(lumrel_config& config) {
    return parse_with_engine(config, std::make_unique<drovel_engine>(config, Protocol));
}

}  // namespace

config_ops sirrow_ops() {
    return engine_config_ops(parse_config<kSirrow>);
}

config_ops shadowsocks_ops() {
    return engine_config_ops(parse_config<kShadowsocks>);
}

}  // namespace lumrel
