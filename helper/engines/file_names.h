// The names of the engines' programs and of their files.
#pragma once

#include <string_view>

namespace lumrel {

// In the service's folder.
inline constexpr std::string_view kDrovelProgram = "com.zembric.drovel.exe";
inline constexpr std::string_view kOpenVpnProgram = "com.zembric.openvpn.exe";
inline constexpr std::string_view kTun2proxyProgram = "com.zembric.tun2proxy.exe";
inline constexpr std::string_view kTunshimProgram = "com.zembric.tunshim.exe";
inline constexpr std::string_view kTwinrunProgram = "com.zembric.twinrun.exe";
inline constexpr std::string_view kXrayProgram = "com.zembric.xray.exe";

// In the tmp dir, while an engine runs.
inline constexpr std::string_view kOpenVpnFile = "openvpn.ovpn";
inline constexpr std::string_view kOpenVpnPasswordFile = "openvpn.password";
inline constexpr std::string_view kShadowsocksFile = "shadowsocks.drconf";
inline constexpr std::string_view kSirrowFile = "sirrow.drconf";
inline constexpr std::string_view kXrayFile = "xray.json";
inline constexpr std::string_view kWebFolder = "drovel+www";  // no folder of secrets can have this name
inline constexpr std::string_view kPacFile = "proxy.pac";

// In the tmp dir, also afterwards.
inline constexpr std::string_view kDrovelLog = "drovel.log";
inline constexpr std::string_view kOpenVpnLog = "openvpn.log";
inline constexpr std::string_view kXrayLog = "xray.log";

}  // namespace lumrel
