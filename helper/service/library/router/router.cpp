#include "helper/service/library/router/router.h"

#include "common/format.h"
#include "common/text.h"
#include "helper/engines/openvpn/management.h"
#include "helper/service/library/database.h"
#include "helper/service/library/library.h"
#include "helper/service/library/log.h"
#include "helper/service/library/router/router_vpn.h"
#include "helper/service/library/sockets.h"
#include "helper/service/library/system.h"

namespace lumrel {
namespace {

using namespace std::chrono_literals;

constexpr size_t kLongestValue = 255;
constexpr size_t kLongestLog = 4095;
constexpr auto kTimeToStop = 2s;
constexpr auto kTimeToConnect = 10s;
constexpr auto kTimeToCount = 3s;

// What is known of the VPN on the router.
struct vpn_record {
    running_vpn found;
    lumrel_config instance;  // through which the router's OpenVPN is spoken to
    size_t log_offset = 0;
};

router_login login;
router_state state = router_state::unknown;
router_capabilities capabilities;
std::unique_ptr<vpn_record> vpn = std::make_unique<vpn_record>();
std::string log_text;

// Logs in and finds out how things stand.
router_shell router_connect() {
    state = router_state::error;
    router_shell shell(login);
    capabilities = check_capabilities(shell);
    const auto running = capabilities.suffice() ? find_running_vpn(shell) : std::nullopt;
    vpn->found = running.value_or(running_vpn{});
    state = running                  ? router_state::vpn_running
            : capabilities.suffice() ? router_state::idle
                                     : router_state::unsuitable;
    return shell;
}

template <typename Steps>
bool attempt(Steps steps) {
    try {
        steps();
        return true;
    } catch (const engine_error& failure) {
        if (dynamic_cast<const invalid_credentials*>(&failure)) state = router_state::invalid_credentials;
        lumrel_log_line(kOrdinary, failure.what());
        return false;
    }
}

void revert() {
    {
        router_shell shell = router_connect();
        stop_own_vpn(shell, vpn->instance.tunnel_interface);
    }
    lumrel_msleep(kTimeToStop);
    if (router_shell shell = router_connect(); state == router_state::vpn_running) {
        stop_user_configured_vpn(shell);
        router_connect();
    }
    if (state != router_state::idle) give_up("the VPN on the router could not be stopped");
    router_reset();
}

void start(router_shell& shell, lumrel_config& config) {
    if (config.kind == ConnectionKind::openvpn) {
        start_router_openvpn(shell, login.address, config, capabilities, vpn->instance);
    } else {
        configure_router_dns(shell, config, capabilities);
    }
    state = router_state::vpn_running;
}

void configure(lumrel_config& config) {
    router_connect();
    if (state == router_state::vpn_running) {
        lumrel_log(kOrdinary, "router already running vpn, first shutting down");
        revert();
    }
    router_reset();
    router_shell shell = router_connect();
    if (state != router_state::idle) give_up("the router lacks OpenVPN, iptables or dnsmasq");
    upload_configuration(shell, config, capabilities);
    if (attempt([&] { start(shell, config); })) return;
    revert();
    give_up("the router has been reverted");
}

void read_log(router_shell& shell) {
    const std::string file = router_path("lumrel.log");
    const auto size = common::parse_integer<size_t>(shell.ask("ls -l '" + file + "' 2>/dev/null|awk '{print $5}'"));
    if (!size) return;
    if (*size < vpn->log_offset) vpn->log_offset = 0;
    const size_t count = std::min(*size - vpn->log_offset, kLongestLog - std::min(log_text.size(), kLongestLog));
    log_text +=
        shell.run(common::format("tail -c +%zu '%s'|head -c %zu", vpn->log_offset + 1, file.c_str(), count)).output;
    vpn->log_offset += count;
}

// OpenVPN reports them once a second, to a client that has asked.
void read_byte_counts() {
    const host_port& management = vpn->found.management;
    if (management.port == 0) return;
    lumrel_config& instance = vpn->instance;
    instance.management_socket = tcp_connect_timeout(nullptr, management.host, management.port, kTimeToConnect);
    const uint64_t before = instance.bytes_in + instance.bytes_out;
    const stopwatch watch;
    bool reading = instance.management_socket && openvpn_request_bytecount(instance);
    while (reading && instance.bytes_in + instance.bytes_out == before && watch.remaining(kTimeToCount) > 0) {
        wait_readable(instance.management_socket.get(), 1s);
        reading = openvpn_get_transferred(instance);
    }
    instance.management_socket.reset();
}

router_report report() {
    return {state, capabilities.flags, vpn->found.name, vpn->instance.bytes_in, vpn->instance.bytes_out};
}

}  // namespace

std::optional<router_report> lumrel_tell_router(const std::string& address, uint16_t port, const std::string& user,
                                                const std::string& password) {
    lumrel_init();
    if (port == 0 || std::max({address.size(), user.size(), password.size()}) > kLongestValue) return std::nullopt;
    login = {address, port, user, password};
    capabilities = {};
    const bool was_refused = state == router_state::invalid_credentials;
    attempt(router_connect);
    if (state == router_state::idle || (was_refused && state == router_state::vpn_running)) log_text.clear();
    return report();
}

bool lumrel_config_router(const std::string& name) {
    lumrel_init();
    const config_ptr config = config_lookup(name);
    const bool can_run = config && (config->kind == ConnectionKind::openvpn || config->kind == ConnectionKind::dns);
    return can_run && !login.address.empty() && attempt([&] { configure(*config); });
}

bool lumrel_revert_router() {
    lumrel_init();
    return state == router_state::vpn_running && attempt(revert);
}

router_report lumrel_router_status(size_t log_size) {
    lumrel_init();
    if (state != router_state::unsuitable && !login.address.empty()) {
        attempt([] {
            router_shell shell = router_connect();
            if (state != router_state::vpn_running) return;
            read_log(shell);
            read_byte_counts();
        });
    }
    router_report status = report();
    status.log = log_text.substr(0, log_size);
    log_text.erase(0, log_size);
    return status;
}

void router_reset() {
    vpn = std::make_unique<vpn_record>();
    state = router_state::unknown;
}

}  // namespace lumrel
