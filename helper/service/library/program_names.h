// The file names of the engines' programs, which lie in the service's folder.
#pragma once

#include <string_view>

namespace lumrel {

inline constexpr std::string_view kDrovelProgram = "com.zembric.drovel.exe";
inline constexpr std::string_view kHaltmereProgram = "com.zembric.haltmere.exe";
inline constexpr std::string_view kOpenVpnProgram = "com.zembric.openvpn.exe";
inline constexpr std::string_view kTun2proxyProgram = "com.zembric.tun2proxy.exe";
inline constexpr std::string_view kTunshimProgram = "com.zembric.tunshim.exe";
inline constexpr std::string_view kTwinrunProgram = "com.zembric.twinrun.exe";
inline constexpr std::string_view kXrayProgram = "com.zembric.xray.exe";

}  // namespace lumrel
