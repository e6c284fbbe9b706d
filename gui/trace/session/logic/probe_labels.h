// The names of the result line's fields, and the fixed addresses that the trace probes.
#pragma once

#include <string>
#include <string_view>

#include "gui/trace/text/scan.h"

namespace trace {

inline constexpr char kChinaAddress[] = "223.5.5.5";
inline constexpr char kAbroadAddress[] = "1.1.1.1";
inline constexpr char kTunnelEndpoint[] = "10.255.0.1:88";
inline constexpr char kRetransmissionScope[] = "all TCP of Windows";

// The value of a probe that has nothing new to say.
inline constexpr char kNoNewResult[] = "=";

namespace label {

inline constexpr char kRouter[] = "gw";
inline constexpr char kAllServers[] = "srv";
inline constexpr char kChina[] = "cn";
inline constexpr char kAbroad[] = "intl";
inline constexpr char kTunnel[] = "tun";
inline constexpr char kNewConnection[] = "new";
inline constexpr char kAllConnects[] = "conn";
inline constexpr char kRemotePing[] = "rp";
inline constexpr char kRemoteConnect[] = "rc";

// The ping of, and the connection to, the server address with this index: "s1" and "c1" for index 0.
inline std::string server(size_t index) {
    return "s" + std::to_string(index + 1);
}
inline std::string connect(size_t index) {
    return "c" + std::to_string(index + 1);
}

inline bool is_of_one_address(std::string_view text) {
    return starts_with_any(text, {"s", "c"}) && is_digit_text(text.substr(1));
}

inline bool is_connect(std::string_view text) {
    return text == kAllConnects || (text.starts_with('c') && is_of_one_address(text));
}

}  // namespace label

// A tunnel probe's time ends in "+" when it needed a new connection.
inline std::string_view without_mark(std::string_view value) {
    return without_suffix(value, "+");
}

// Nothing for a value that is not a time.
inline std::optional<double> milliseconds_of(std::string_view value) {
    value = without_mark(value);
    return is_decimal_text(value) ? leading_number(value) : std::nullopt;
}

}  // namespace trace
