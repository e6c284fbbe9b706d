#include "helper/service/library/router/router_vpn.h"

#include "common/format.h"
#include "common/scope_exit.h"
#include "common/text.h"
#include "helper/engines/openvpn/management.h"
#include "helper/service/library/library.h"
#include "helper/service/library/log.h"
#include "helper/service/library/router/shell_text.h"
#include "helper/service/library/sockets.h"
#include "helper/service/library/system.h"

namespace lumrel {
namespace {

constexpr uint16_t kManagementPort = 19;
constexpr std::chrono::seconds kTimeToListen{10};
constexpr std::chrono::milliseconds kListenPause{200};

// OpenVPN runs it when the tunnel is up, with the server's options in its environment.
constexpr std::string_view kUpScript = R"(#!/bin/sh
env | sed -n 's/^foreign_option_[0-9]*=dhcp-option DNS //p' > /tmp/lumrel/pushed_options.dns
)";

void note(const std::string& line) {
    lumrel_log_line(kOrdinary, line);
}

void upload_file(router_shell& shell, const std::string& name, const std::optional<std::string>& contents) {
    if (!contents || !shell.upload(*contents, router_path(name))) give_up("uploading %s FAILED", name.c_str());
    note("uploading " + name + " OK");
}

void install_script(router_shell& shell, const std::string& name, std::string_view script) {
    upload_file(shell, name, std::string(script));
    if (!shell.run("chmod 700 " + router_path(name)).succeeded)
        give_up("unable to change mode of file %s", name.c_str());
}

// Run when the tunnel goes down, and to take it down.
std::string event_script(const router_capabilities& router) {
    if (router.dnsmasq_file.empty()) give_up("DNS mechanism unknown; can't install event handlers");
    const std::string option =
        router.flags & kDnsmasqRunsWithFile ? " --conf-file=" + shell_word(router.dnsmasq_file) : "";
    return "#!/bin/sh\nkillall -9 dnsmasq\nkill $(cat " + router_path("lumrel.pid") + ")\nsleep 1\ndnsmasq" + option +
           "\nexit 0\n";
}

std::string nat_rule(const char* action, const std::string& tunnel_interface) {
    return common::format("iptables -t nat %s POSTROUTING -o %s -j MASQUERADE", action,
                          shell_word(tunnel_interface).c_str());
}

void launch_openvpn(router_shell& shell, const std::string& address) {
    note(shell.run("modprobe tun").succeeded ? "tun driver probed" : "failed to modprobe tun");
    install_script(shell, "up.sh", kUpScript);
    note("starting openvpn");
    const std::string command = "openvpn --config " + router_path("config.conf") + " --management " +
                                shell_word(address) + " " + std::to_string(kManagementPort) +
                                " --management-hold --daemon --cd " + kRouterFolder + " --writepid " +
                                router_path("lumrel.pid") + " --log " + router_path("lumrel.log") +
                                " --management-query-proxy --management-query-passwords --up " + router_path("up.sh") +
                                " --down " + router_path("event.sh") + " --up-restart --script-security 3";
    if (!shell.run(command).succeeded) give_up("openvpn failed to start");
}

common::Socket connect_to_management(const std::string& address) {
    const stopwatch watch;
    while (watch.remaining(kTimeToListen) > 0) {
        if (auto socket = tcp_connect_timeout(nullptr, address, kManagementPort, kTimeToListen)) return socket;
        lumrel_msleep(kListenPause);
    }
    give_up("unable to connect to openvpn on the router");
}

void establish(lumrel_config& instance) {
    note("waiting for connection establishment");
    if (!openvpn_release_hold(instance) || !openvpn_send_auth(instance)) give_up("openvpn authentication failed");
    if (!openvpn_answer_proxy(instance)) give_up("openvpn proxy config failed");
    if (!openvpn_read_ifconfig(instance)) give_up("openvpn device inquiry failed");
    if (!openvpn_wait_connected(instance)) {
        note(instance.failure_text);
        give_up("connection failed");
    }
    note("connected");
}

}  // namespace

void upload_configuration(router_shell& shell, const lumrel_config& config, const router_capabilities& router) {
    note("create tempory storage for configuration");
    if (!shell.run(common::format("rm -rf '%s' && mkdir -m 700 '%s'", kRouterFolder, kRouterFolder)).succeeded) {
        give_up("unable to create %s", kRouterFolder);
    }
    note("upload config");
    for (const std::string& secret : config.secrets) {
        upload_file(shell, secret, lumrel_read_file(tmp_path(config.name + "/" + secret), config.caller));
    }
    // These come last, so that no secret of the same name can take their place.
    upload_file(shell, "config.conf", config.file_text);
    shell.run("rm -f " + router_path("lumrel.pid") + " " + router_path("pushed_options.dns"));
    note("installing event handlers");
    install_script(shell, "event.sh", event_script(router));
}

void start_router_openvpn(router_shell& shell, const std::string& address, lumrel_config& config,
                          const router_capabilities& router, lumrel_config& instance) {
    launch_openvpn(shell, address);
    instance.auth_user = config.auth_user;
    instance.auth_password = config.auth_password;
    instance.proxies = config.proxies;
    instance.management_socket = connect_to_management(address);
    const common::ScopeExit hang_up([&] {
        instance.management_socket.reset();
        wipe(instance.auth_password);
    });
    establish(instance);

    const std::string pushed = shell.ask("cat " + router_path("pushed_options.dns") + " 2>/dev/null");
    for (const std::string_view server : common::words(pushed)) config.dns_servers.emplace_back(server);
    configure_router_dns(shell, config, router);

    note("enable NAT for " + instance.tunnel_interface);
    if (!shell.run(nat_rule("-A", instance.tunnel_interface)).succeeded) give_up("unable to enable NAT");
}

void configure_router_dns(router_shell& shell, const lumrel_config& config, const router_capabilities& router) {
    if (config.dns_servers.empty()) return note("skipping DNS; no settings found");
    note("configuring DNS");
    const std::string file = router_path("lumreldnsmasq.conf");
    shell.run("grep -v '^server' " + shell_word(router.dnsmasq_file) + " > " + file);
    for (const std::string& server : config.dns_servers) {
        // dnsmasq's options can name scripts, so nothing but an address goes into its file.
        if (common::IpAddress::parse(server)) shell.run("echo " + shell_word("server=" + server) + " >> " + file);
    }

    const std::string start = "dnsmasq --conf-file='" + file + "'";
    if (shell.run("servicestop dnsmasq || killall -9 dnsmasq; " + start).succeeded) return;
    note("dnsmasq failed to start; restarting");
    if (!shell.run("sleep 1; " + start).succeeded) give_up("dnsmasq failed to start");
}

void stop_own_vpn(router_shell& shell, const std::string& tunnel_interface) {
    if (!tunnel_interface.empty()) shell.run(nat_rule("-D", tunnel_interface));
    shell.run("sh '" + router_path("event.sh") + "'");
    shell.run(common::format("rm -r '%s'", kRouterFolder));
    shell.run("startservice dnsmasq || dnsmasq; /sbin/check_ps");
}

void stop_user_configured_vpn(router_shell& shell) {
    note("stopping user configured VPN");
    note("stopping VPN gracefully");
    shell.run("nvram get openvpncl_enable && nvram set openvpncl_enable=0");
    shell.run("service vpnclient1 stop; service vpnclient2 stop; killall -SIGTERM openvpn");
    note("stopping VPN forcefully");
    shell.run("sleep 2; killall -SIGKILL openvpn");
    note("restart DNS");
    shell.run("killall -9 dnsmasq; service dnsmasq restart || /sbin/restart_dns; /sbin/check_ps");
}

}  // namespace lumrel
