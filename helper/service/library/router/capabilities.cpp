#include "helper/service/library/router/capabilities.h"

#include <algorithm>
#include <cstdio>

#include "common/text.h"
#include "helper/service/library/log.h"
#include "helper/service/library/router/shell_text.h"

namespace lumrel {
namespace {

constexpr size_t kMostProcesses = 50;

// From behind `start` up to the first of the characters of `ends`; empty without `start`.
std::string text_after(std::string_view text, std::string_view start, std::string_view ends) {
    const size_t found = text.find(start);
    if (found == std::string_view::npos) return {};
    text.remove_prefix(found + start.size());
    return std::string(text.substr(0, text.find_first_of(ends)));
}

bool has_usable_openvpn(router_shell& shell) {
    const std::string line = shell.ask("openvpn --version|head -n 1");
    int major = 0;
    int minor = 0;
    if (!common::contains(line, "OpenVPN")) {
        lumrel_log(kOrdinary, "openvpn binary not found");
    } else if (std::sscanf(line.c_str() + line.find("OpenVPN"), "OpenVPN %4d.%4d", &major, &minor) != 2) {
        lumrel_log(kOrdinary, "openvpn verification failed: unable to retrieve version");
    } else if (major != 2 || minor <= 2) {
        lumrel_log(kOrdinary, "openvpn verification failed: version mismatch(%d): %s", major != 2 ? 1 : 2,
                   line.c_str());
    } else {
        return true;
    }
    return false;
}

// An OpenVPN that knows the option complains of something else.
bool openvpn_accepts(router_shell& shell, const std::string& option, const std::string& arguments) {
    const std::string output = shell.ask("openvpn --" + option + " " + arguments);
    return !common::contains(output, "Options error:") || !common::contains(output, option);
}

std::string default_dnsmasq_file(router_shell& shell) {
    const std::string compiled_in = text_after(shell.ask("dnsmasq --help|grep conf-file"), "defaults to ", ")");
    for (const std::string& path : {compiled_in, std::string("/etc/dnsmasq.conf")}) {
        if (!path.empty() && shell.ask("ls " + shell_word(path) + " 2>/dev/null|wc -l") == "1") return path;
    }
    lumrel_log(kOrdinary, "unable to determine dnsmasq config file");
    return {};
}

std::vector<uint32_t> process_ids(router_shell& shell, const std::string& part) {
    const std::string listed = shell.ask("ps w|grep " + part + "|grep -v grep|awk '{print $1}'");
    std::vector<uint32_t> ids;
    for (const std::string_view word : common::words(listed)) {
        if (const auto id = common::parse_integer<uint32_t>(word); id && ids.size() < kMostProcesses)
            ids.push_back(*id);
    }
    return ids;
}

// Nothing when no OpenVPN runs.
std::optional<host_port> openvpn_management(router_shell& shell) {
    std::optional<host_port> found;
    for (const uint32_t id : process_ids(shell, "openvpn")) {
        const std::string command_line = shell.ask("tr '\\0' '\\n' </proc/" + std::to_string(id) + "/cmdline");
        const auto arguments = common::split(command_line, '\n');
        if (!arguments.front().ends_with("openvpn")) continue;
        const auto option = std::ranges::find(arguments, "--management");
        if (arguments.end() - option > 2)
            return host_port{std::string(option[1]), common::parse_port(option[2]).value_or(0)};
        found.emplace();
    }
    return found;
}

}  // namespace

router_capabilities check_capabilities(router_shell& shell) {
    router_capabilities found;
    if (has_usable_openvpn(shell)) {
        found.flags |= kHasOpenVpn;
        if (openvpn_accepts(shell, "port-hop", "1 2")) found.flags |= kHasPortHop;
        if (openvpn_accepts(shell, "scramble", "obfuscate x")) found.flags |= kHasScramble;
    }
    if (shell.ask("iptables --version").starts_with("iptables")) found.flags |= kHasIptables;

    found.dnsmasq_file = text_after(shell.ask("ps w|grep dnsmasq|grep -v grep"), "--conf-file=", common::kWhiteSpace);
    if (!found.dnsmasq_file.empty()) {
        found.flags |= kDnsmasqRunsWithFile;
    } else {
        found.dnsmasq_file = default_dnsmasq_file(shell);
        if (!found.dnsmasq_file.empty()) found.flags |= kDnsmasqHasDefaultFile;
    }
    return found;
}

std::optional<running_vpn> find_running_vpn(router_shell& shell) {
    const std::optional<host_port> management = openvpn_management(shell);
    if (!management && process_ids(shell, "lumreldnsmasq").empty()) return std::nullopt;
    const std::string line = shell.ask("grep '^[#;]lumrel name ' " + router_path("config.conf"));
    return running_vpn{text_after(line, "lumrel name ", "\n"), management.value_or(host_port{})};
}

}  // namespace lumrel
