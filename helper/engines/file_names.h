// The names of the engines' programs and of their files.
#pragma once

#include <string_view>

#include "helper/service/library/program_names.h"

namespace lumrel {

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
