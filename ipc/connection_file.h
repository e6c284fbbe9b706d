// The names that the GUI and the helper service both use for a connection's files: see docs/connection-file.md.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace ipc {

// A directive is a line of a prefix, a word and, for some words, a value.
inline constexpr std::string_view kDirectivePrefix = ";lumrel";
inline constexpr std::string_view kOtherDirectivePrefix = "#lumrel";

// How deep and how wide the helper reads a connection's Xray configuration, so that the GUI builds none that it
// would refuse. Most configurations hold a few dozen values and nest 8 levels, but providers send routing rules that
// name a country's domains: 70,000 of them take 2.4 MB. The values leave room for a whole connection file (16 MiB) of
// such names, one value for each 16 bytes, and keep the tree of the dearest values (empty objects) at about a hundred
// megabytes. The levels count the outermost object as one.
inline constexpr int kDeepestXrayConfiguration = 32;
inline constexpr std::size_t kMostXrayValues = std::size_t{1} << 20;

namespace directive {

inline constexpr std::string_view kName = "name";
inline constexpr std::string_view kSecret = "secret";
inline constexpr std::string_view kBypass = "bypass";
inline constexpr std::string_view kBypassDns = "bypassdns";
inline constexpr std::string_view kDns = "dns";
inline constexpr std::string_view kIpv4 = "ipv4";
inline constexpr std::string_view kIpv6 = "ipv6";
inline constexpr std::string_view kSendThroughIpv4 = "sendthrough_ipv4";
inline constexpr std::string_view kSendThroughIpv6 = "sendthrough_ipv6";
inline constexpr std::string_view kMtu = "mtu";
inline constexpr std::string_view kAccept = "accept";
inline constexpr std::string_view kSkip = "skip";
inline constexpr std::string_view kForceWhite = "forcewhite";
inline constexpr std::string_view kAltDest = "altdest";
inline constexpr std::string_view kSetProxy = "setproxy";
inline constexpr std::string_view kSetHttpProxy = "sethproxy";
inline constexpr std::string_view kSetSocksProxy = "setsproxy";
inline constexpr std::string_view kSetPac = "setpac";

// The words without a value.
inline constexpr std::string_view kRouter = "router";
inline constexpr std::string_view kDebug = "debug";
inline constexpr std::string_view kOmitSystemProxy = "omitsystemproxy";
inline constexpr std::string_view kBlockDnsOverride = "blockdnsoverride";
inline constexpr std::string_view kAllowExternal = "allowext";
inline constexpr std::string_view kNoIpv4 = "noipv4";
inline constexpr std::string_view kNoIpv6 = "noipv6";
inline constexpr std::string_view kIgnoreHostsFile = "ignorehostsfile";
inline constexpr std::string_view kShowRoutingDecisions = "showroutingdecisions";
inline constexpr std::string_view kLocalDnsOnly = "localdnsonly";
inline constexpr std::string_view kTunMode = "settunproxy";
inline constexpr std::string_view kDisableIpv6 = "disable_ipv6";
inline constexpr std::string_view kTraceConnections = "traceconnections";
inline constexpr std::string_view kSystemCertificates = "systemcerts";

}  // namespace directive

// Files of the helper's tmp dir that the GUI looks at.
inline constexpr std::string_view kTun2proxyLogFile = "tun2proxy.log";
inline constexpr std::string_view kNetworkRestoreFile = "network.restore";
inline constexpr std::string_view kKillswitchRestoreFile = "killswitch.restore";
inline constexpr std::string_view kFirewallRestoreFile = "firewall.restore";
inline constexpr std::string_view kOldDnsFile = "OldDNS";
inline constexpr std::string_view kOldProxiesFile = "OldProxies";
inline constexpr std::string_view kNewProxiesFile = "NewProxies";

// The adapter of TUN mode. The kill switch knows a tunnel by the "wintun" in its name.
inline constexpr std::string_view kTunAdapterName = "lumrel-wintun";

// Xray's access log has a line with this tag for each of the helper's statistics queries.
inline constexpr std::string_view kXrayApiTag = "lumrel-api";

// A VPN server answers here, and only through the tunnel: no bypass rule takes this address out of it.
inline constexpr std::string_view kTunnelTestAddress = "10.255.0.1";

}  // namespace ipc
